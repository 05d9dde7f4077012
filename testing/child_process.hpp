#pragma once
// A program a test starts and owns: started from its words (no shell),
// its output sent to a file or its standard error to a pipe, ended with
// SIGTERM (then SIGKILL after a second) when dropped.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing {

class ChildProcess {
public:
    using Env = std::vector<std::pair<std::string, std::string>>;

    ChildProcess() = default;
    // Not running (pid 0) when it could not be started.
    static ChildProcess start(const std::vector<std::string>& words, const std::string& output_file);
    // With `env` set over this process's environment, standard input from
    // /dev/null, standard output to /dev/null and standard error into a
    // pipe whose reading end (close-on-exec) `*err` takes, -1 when it could
    // not be started.
    static ChildProcess start_reading_err(const std::vector<std::string>& words, const Env& env, int* err);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    bool running() const;
    pid_t pid() const { return pid_; }
    // Waits up to `limit` for it to end: its exit status, -1 when a signal
    // ended it (or it never started); none while it still runs.
    std::optional<int> wait(std::chrono::milliseconds limit);
    // Sends it a signal while it runs.
    void signal(int number) const;
    // Ends it now and waits for it.
    void stop();

private:
    // Takes the status of a child that has ended, without waiting.
    bool reap(int options) const;

    pid_t pid_ = 0;
    mutable std::optional<int> status_;
};

}  // namespace zvk_testing
