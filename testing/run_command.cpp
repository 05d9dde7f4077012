#include "testing/run_command.hpp"

#include <cstdio>
#include <string>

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

std::string shell_quoted(const std::string& word) {
    std::string out = "'";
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
    for (const auto& [name, value] : env) line += " " + name + "=" + shell_quoted(value);
    return line + " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " + shell_quoted(program);
}

std::string window_script(const std::string& program, const std::string& actions, int wait_seconds) {
    return program + " & pid=$!; w=$(timeout " + std::to_string(wait_seconds) +
           " xdotool search --sync --onlyvisible --pid $pid | head -n 1); "
           "xdotool windowfocus --sync $w; " +
           actions + "; wait $pid";
}

}  // namespace zvk_testing
