/*
 * Starts a child with posix_spawnp and follows it by polling waitpid. A pid_ of 0 means that no
 * child is owned. running, wait and stop all go through reap, which stores the exit status in
 * status_ because a child can be collected just once. Moves hand over both fields, so one object
 * at a time is responsible for ending the child.
 */
#include "testing/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

extern char** environ;

namespace zvk_testing {

namespace {

// Needs at least one word, since argv[0] names the program. Returns 0 on failure, which the
// callers store as "no child".
pid_t spawn(const std::vector<std::string>& words, posix_spawn_file_actions_t& actions, char** envp) {
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp) != 0) return 0;
    return pid;
}

}  // namespace

ChildProcess ChildProcess::start(const std::vector<std::string>& words, const std::string& output_file) {
    ChildProcess c;
    if (words.empty()) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The order matters: descriptor 2 copies the file just opened as 1, so both streams share one
    // offset and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    c.pid_ = spawn(words, actions, environ);
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

ChildProcess ChildProcess::start_reading_err(const std::vector<std::string>& words, const Env& env, int* err) {
    ChildProcess c;
    *err = -1;
    if (words.empty()) return c;
    // This process's environment with the given names replaced or added.
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [n, v] : env) replaced = replaced || n == name;
        if (!replaced) entries.emplace_back(entry);
    }
    for (const auto& [n, v] : env) entries.push_back(n + "=" + v);
    // These pointers reach into the strings of entries, which must stay unchanged until the spawn.
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Close-on-exec both ends, so that no other program started meanwhile
    // holds the writing end open; dup2 gives the child its own copy.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    c.pid_ = spawn(words, actions, envp.data());
    // The parent must also close its writing end, or the reader would never see end of file after
    // the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // On failure the reading end is closed here and *err stays -1; otherwise the caller has to
    // close it.
    if (c.pid_ == 0) {
        ::close(fds[0]);
        return c;
    }
    *err = fds[0];
    return c;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    // Without this check a self-move would stop its own child.
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, 0);
        status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::reap(int options) const {
    if (status_) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, options);
    if (got == 0) return false;
    // Exit code 3 is stored as 3; death by a signal or a failed waitpid becomes -1, which also
    // ends the polling in wait.
    status_ = got == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

// The pid_ test comes first because reap returns false without a child, which would read as
// running.
bool ChildProcess::running() const { return pid_ > 0 && !reap(WNOHANG); }

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    const auto until = std::chrono::steady_clock::now() + limit;
    // Polls before looking at the clock, so a limit of zero still notices a child that has ended.
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

void ChildProcess::signal(int number) const {
    // running() collects an ended child first, so the signal cannot reach a reused pid.
    if (running()) ::kill(pid_, number);
}

void ChildProcess::stop() {
    if (pid_ <= 0) return;
    if (running()) {
        ::kill(pid_, SIGTERM);
        if (!wait(std::chrono::seconds(1))) {
            ::kill(pid_, SIGKILL);
            // Blocks until the killed child is collected, leaving no zombie.
            reap(0);
        }
    }
    pid_ = 0;
    // The status is forgotten too: wait returns -1 after a stop, so read the result before.
    status_.reset();
}

}  // namespace zvk_testing
