#pragma once
// A program a test starts and owns: started from its words (no shell),
// its output sent to a file, ended with SIGTERM (then SIGKILL after a
// second) when dropped.

#include <sys/types.h>

#include <string>
#include <vector>

namespace zvk_testing {

class ChildProcess {
public:
    ChildProcess() = default;
    // Not running (pid 0) when it could not be started.
    static ChildProcess start(const std::vector<std::string>& words, const std::string& output_file);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    bool running() const;
    pid_t pid() const { return pid_; }
    // Ends it now and waits for it.
    void stop();

private:
    pid_t pid_ = 0;
};

}  // namespace zvk_testing
