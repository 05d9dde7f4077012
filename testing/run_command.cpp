/*
 * Runs shell commands through popen and collects status and output, either by reading the pipe or
 * by feeding it while the output goes to a temporary file. The rest builds command lines for these
 * calls, with quoting that keeps each word whole.
 */
#include "testing/run_command.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "testing/temp_dir.hpp"

namespace zvk_testing {

CommandResult run_command(const std::string& command) {
    CommandResult r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    r.status = ::pclose(pipe);
    return r;
}

CommandResult run_command_feeding(const std::string& command, const std::function<std::span<const std::uint8_t>()>& next) {
    CommandResult r;
    // popen gives one direction only: the output goes to a file, read back.
    const TempDir dir;
    const std::filesystem::path out = dir.path() / "output.txt";
    // SIGPIPE blocked in this thread alone, and a pending one taken back
    // before it is unblocked, so a reader that gives up is only EPIPE here.
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    // The braces make the redirections cover the whole command, even a list of several.
    FILE* pipe = ::popen(("{ " + command + "; } >" + shell_quoted(out.string()) + " 2>&1").c_str(), "w");
    if (pipe) {
        // Written to directly, so that partial writes and errno are seen at once and the stream
        // holds nothing back for pclose to flush.
        const int fd = ::fileno(pipe);
        for (std::span<const std::uint8_t> chunk = next(); !chunk.empty();) {
            const ssize_t n = ::write(fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            chunk = chunk.subspan(static_cast<std::size_t>(n));
            if (chunk.empty()) chunk = next();
        }
        // Closes the command's input, then waits for it to end; only after that is the output file
        // complete.
        r.status = ::pclose(pipe);
    }
    const timespec now{};
    // The zero timeout makes this a poll, which ends once no SIGPIPE is pending.
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    r.output = text_of(out);
    return r;
}

std::string shell_quoted(const std::string& word) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool have_program(const std::string& name) {
    return run_command("command -v " + shell_quoted(name) + " >/dev/null").status == 0;
}

std::string program_line(const std::string& program, const std::filesystem::path& folder,
                         const std::vector<std::pair<std::string, std::string>>& env) {
    std::string line = "cd " + shell_quoted(folder.string()) + " && exec env HOME=" +
                       shell_quoted((folder / "home").string()) + " ZVK_LIBRARY=" +
                       shell_quoted((folder / "library").string()) + " ZVK_SETTINGS=" +
                       shell_quoted((folder / "settings.ron").string());
    // These follow the fixed settings, and env lets a later assignment win, so a caller can
    // replace HOME.
    for (const auto& [name, value] : env) line += " " + name + "=" + shell_quoted(value);
    // Double quotes let the shell expand this: options already set are kept, with a colon before
    // the addition.
    return line + " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " + shell_quoted(program);
}

}  // namespace zvk_testing
