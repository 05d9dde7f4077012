#pragma once
// A child process started from a program and its argument list (never
// through a shell), and what it is owed when nobody keeps it.
//
// A `Child` belongs to one thread at a time. Dropping one that has not
// been waited for hands it to `reap`, so it never stays a zombie.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/fd.hpp"

namespace zvk_launcher::launch {

using zvk_launcher::Fd;

// Where one of the child's standard streams goes.
struct Stdio {
    enum class Kind { Inherit, Null, Pipe, File };
    Kind kind = Kind::Inherit;
    int fd = -1;  // File: the descriptor the child gets (the caller keeps owning it)

    static Stdio inherit() { return {Kind::Inherit, -1}; }
    static Stdio null() { return {Kind::Null, -1}; }
    static Stdio pipe() { return {Kind::Pipe, -1}; }
    static Stdio file(const Fd& fd) { return {Kind::File, fd.get()}; }
};

struct Command {
    std::filesystem::path program{};  // a path, or a bare name looked up on PATH
    std::vector<std::string> args{};  // after the program's own name
    std::optional<std::filesystem::path> folder{};  // working folder; the parent's when absent
    std::vector<std::pair<std::string, std::string>> env{};  // added to (or replacing in) the parent's
    Stdio in = Stdio::inherit();
    Stdio out = Stdio::inherit();
    Stdio err = Stdio::inherit();
};

// How a child ended.
struct ExitStatus {
    int raw = 0;  // as waitpid gives it

    bool success() const;
    std::optional<int> code() const;    // when it exited
    std::optional<int> signal() const;  // when a signal ended it
    // "exit status: 1", "signal: 9 (SIGKILL)".
    std::string text() const;
};

class Child {
public:
    // The system's error text alone on failure.
    static Result<Child> spawn(const Command& command);

    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t id() const { return pid_; }
    // How it ended, once it has; never waits.
    std::optional<ExitStatus> try_wait();
    // Waits for it to end.
    ExitStatus wait();
    // SIGKILL; nothing when it has already been waited for.
    void kill();

    // The parent's ends of the pipes asked for (empty otherwise), each
    // given away once.
    Fd take_stdin() { return std::move(stdin_); }
    Fd take_stdout() { return std::move(stdout_); }
    Fd take_stderr() { return std::move(stderr_); }

private:
    Child() = default;
    pid_t pid_ = 0;  // 0 once waited for (or moved from)
    std::optional<ExitStatus> status_;
    Fd stdin_, stdout_, stderr_;
};

// Waits for exactly this child on a thread of its own, so that it is
// reaped when it ends and the caller never waits. Only the given pid is
// waited for: the status of a child someone keeps is never taken.
void reap(pid_t pid);

// Starts a child that nobody keeps: it is reaped when it ends.
Result<void> spawn_detached(const Command& command);

}  // namespace zvk_launcher::launch
