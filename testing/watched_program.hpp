#pragma once
// A program a window test drives by what it says: started from its words
// and environment, its standard error read line by line as it runs. The
// test waits for the line that tells of the state it needs, then presses a
// key in the program's window, so that no press hangs on a guessed moment.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/child_process.hpp"
#include "zvk_core/result.hpp"

namespace zvk_testing {

class WatchedProgram {
public:
    using Env = ChildProcess::Env;
    // What one wait may take: a window program on the software GPU driver,
    // with the sanitizers, on a machine loaded twice over.
    static constexpr std::chrono::seconds kWait{120};

    // Started at once; a program that cannot be started has ended (status
    // -1, and an error line in its standard error).
    WatchedProgram(const std::vector<std::string>& words, const Env& env = {});
    WatchedProgram(const WatchedProgram&) = delete;
    WatchedProgram& operator=(const WatchedProgram&) = delete;
    // Ends the program if it still runs.
    ~WatchedProgram();

    // Waits up to `limit` for a line holding `text`, among the lines after
    // the one the last wait found; gives that line, or an error naming the
    // text awaited and what came instead (or that the program ended).
    zvk_core::Result<std::string, std::string> await(std::string_view text, std::chrono::milliseconds limit = kWait);
    // The same for a line holding any of `texts`.
    zvk_core::Result<std::string, std::string> await_any(const std::vector<std::string_view>& texts,
                                                         std::chrono::milliseconds limit = kWait);
    // `xdotool key` with that key name (XTEST, to the window with the
    // focus), the program's own window focused first once it shows.
    zvk_core::Result<void, std::string> press(const std::string& key);
    // The two in turn: the key once the line has come.
    zvk_core::Result<void, std::string> press_after(std::string_view text, const std::string& key,
                                                    std::chrono::milliseconds limit = kWait);

    // A key pressed once a line holding `line` has come, at once when the
    // line is empty.
    struct Step {
        std::string line;
        std::string key;
    };
    // Each step in turn, each wait up to `limit`; the first failure.
    zvk_core::Result<void, std::string> drive(const std::vector<Step>& steps, std::chrono::milliseconds limit = kWait);

    struct Exit {
        int status = -1;  // the exit status; -1 when a signal ended it or it was ended
        std::string err;  // the whole standard error
    };
    // Waits up to `limit` for the program to end on its own (ending it
    // after that) and for the rest of its standard error.
    Exit finish(std::chrono::milliseconds limit = kWait);
    // SIGTERM, which a window program takes for its window's closing, then
    // `finish`.
    Exit close(std::chrono::milliseconds limit = kWait);

    // The standard error so far.
    std::string err() const;
    pid_t pid() const { return child_.pid(); }
    // The program's window (xdotool's id), found once it shows; for other
    // xdotool commands on it.
    zvk_core::Result<std::string, std::string> window();

private:
    void read_err(int fd, std::stop_token stop);
    zvk_core::Result<void, std::string> focus();

    ChildProcess child_;
    mutable std::mutex mutex_;
    std::condition_variable more_;
    std::string err_;
    bool ended_ = false;       // the pipe is at its end
    std::size_t seen_ = 0;     // where the next wait starts looking
    std::string window_;  // once found
    bool focused_ = false;
    std::jthread reader_;
};

}  // namespace zvk_testing
