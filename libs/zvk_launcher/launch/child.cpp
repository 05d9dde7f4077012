#include "zvk_launcher/launch/child.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace zvk_launcher::launch {

bool ExitStatus::success() const { return code() == 0; }

std::optional<int> ExitStatus::code() const {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    return std::nullopt;
}

std::optional<int> ExitStatus::signal() const {
    if (WIFSIGNALED(raw)) return WTERMSIG(raw);
    return std::nullopt;
}

std::string ExitStatus::text() const {
    if (const auto c = code()) return fmt::format("exit status: {}", *c);
    if (const auto s = signal()) {
        const char* name = ::sigabbrev_np(*s);
        std::string out = name ? fmt::format("signal: {} (SIG{})", *s, name) : fmt::format("signal: {}", *s);
        if (WCOREDUMP(raw)) out += " (core dumped)";
        return out;
    }
    return fmt::format("unrecognized wait status: {} {:#x}", raw, raw);
}

namespace {

// posix_spawn's parts, released on every way out.
struct Spawn {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attr{};
    bool actions_made = false;
    bool attr_made = false;
    ~Spawn() {
        if (actions_made) posix_spawn_file_actions_destroy(&actions);
        if (attr_made) posix_spawnattr_destroy(&attr);
    }
};

tl::unexpected<Error> system_error(int code) { return failure(std::strerror(code)); }

// Sets up one standard stream; `parent_end` receives a pipe's other end,
// `keep` holds descriptors that must live until the spawn is done.
int plan_stream(Spawn& s, const Stdio& stdio, int target, Fd& parent_end, std::vector<Fd>& keep) {
    switch (stdio.kind) {
        case Stdio::Kind::Inherit:
            return 0;
        case Stdio::Kind::Null:
            return posix_spawn_file_actions_addopen(&s.actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY,
                                                    0);
        case Stdio::Kind::Pipe: {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
            Fd read_end(ends[0]), write_end(ends[1]);
            const int child = target == 0 ? read_end.get() : write_end.get();
            parent_end = target == 0 ? std::move(write_end) : std::move(read_end);
            keep.push_back(target == 0 ? std::move(read_end) : std::move(write_end));
            return posix_spawn_file_actions_adddup2(&s.actions, child, target);
        }
        case Stdio::Kind::File: {
            int fd = stdio.fd;
            // dup2 onto itself would leave close-on-exec set.
            if (fd >= 0 && fd <= 2) {
                Fd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
                if (!copy) return errno;
                fd = copy.get();
                keep.push_back(std::move(copy));
            }
            return posix_spawn_file_actions_adddup2(&s.actions, fd, target);
        }
    }
    return EINVAL;
}

std::vector<std::string> environment(const Command& command) {
    std::vector<std::string> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [key, value] : command.env) replaced = replaced || key == name;
        if (!replaced) out.emplace_back(entry);
    }
    for (const auto& [key, value] : command.env) out.push_back(key + "=" + value);
    return out;
}

}  // namespace

Result<Child> Child::spawn(const Command& command) {
    Spawn s;
    if (int e = posix_spawn_file_actions_init(&s.actions); e != 0) return system_error(e);
    s.actions_made = true;
    if (int e = posix_spawnattr_init(&s.attr); e != 0) return system_error(e);
    s.attr_made = true;

    // The child starts with no blocked signals and SIGPIPE at its default,
    // whatever the launcher set for itself.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&s.attr, &none);
    posix_spawnattr_setsigdefault(&s.attr, &defaults);
    posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    Child child;
    std::vector<Fd> keep;
    if (int e = plan_stream(s, command.in, 0, child.stdin_, keep); e != 0) return system_error(e);
    if (int e = plan_stream(s, command.out, 1, child.stdout_, keep); e != 0) return system_error(e);
    if (int e = plan_stream(s, command.err, 2, child.stderr_, keep); e != 0) return system_error(e);
    if (command.folder)
        if (int e = posix_spawn_file_actions_addchdir_np(&s.actions, command.folder->c_str()); e != 0)
            return system_error(e);

    std::vector<std::string> args;
    args.push_back(command.program.string());
    args.insert(args.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment(command);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const bool search = command.program.native().find('/') == std::string::npos;
    pid_t pid = 0;
    const int e = search ? posix_spawnp(&pid, command.program.c_str(), &s.actions, &s.attr, argv.data(), envp.data())
                         : posix_spawn(&pid, command.program.c_str(), &s.actions, &s.attr, argv.data(), envp.data());
    if (e != 0) return system_error(e);
    child.pid_ = pid;
    return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      status_(std::move(other.status_)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0 && !status_) reap(pid_);
        pid_ = std::exchange(other.pid_, 0);
        status_ = std::move(other.status_);
        stdin_ = std::move(other.stdin_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
    }
    return *this;
}

Child::~Child() {
    if (pid_ > 0 && !status_) reap(pid_);
}

std::optional<ExitStatus> Child::try_wait() {
    if (status_ || pid_ <= 0) return status_;
    int raw = 0;
    pid_t got = 0;
    do got = ::waitpid(pid_, &raw, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == pid_) status_ = ExitStatus{raw};
    return status_;
}

ExitStatus Child::wait() {
    if (status_ || pid_ <= 0) return status_.value_or(ExitStatus{});
    int raw = 0;
    pid_t got = 0;
    do got = ::waitpid(pid_, &raw, 0);
    while (got < 0 && errno == EINTR);
    status_ = ExitStatus{got == pid_ ? raw : 0};
    return *status_;
}

void Child::kill() {
    if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
}

void reap(pid_t pid) {
    try {
        std::thread([pid] {
            int raw = 0;
            while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: take its status now if it has ended already.
        int raw = 0;
        ::waitpid(pid, &raw, WNOHANG);
    }
}

Result<void> spawn_detached(const Command& command) {
    auto child = Child::spawn(command);
    if (!child) return tl::unexpected(child.error());
    return {};
}

}  // namespace zvk_launcher::launch
