#include "zvk_launcher/launch/launch.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "zvk_launcher/setup/names.hpp"

namespace zvk_launcher::launch {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> own_folder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || !self.has_parent_path()) return std::nullopt;
    return self.parent_path();
}

std::optional<fs::path> beside(const char* name) {
    const auto folder = own_folder();
    if (!folder) return std::nullopt;
    fs::path program = *folder / name;
    std::error_code error;
    if (!fs::is_regular_file(program, error)) return std::nullopt;
    return program;
}

std::string failed(const fs::path& path, int code) {
    return fmt::format("{}: {}", setup::lossy(path), std::strerror(code));
}

}  // namespace

std::optional<fs::path> game_exe() { return beside("zvk-game"); }
std::optional<fs::path> studio_exe() { return beside("zvk-studio"); }

fs::path resources_root() {
    const fs::path start = own_folder().value_or(fs::path());
    for (fs::path at = start;; at = at.parent_path()) {
        std::error_code error;
        if (fs::is_regular_file(at / "remastered" / "fonts.txt", error)) return at;
        if (at == at.parent_path() || at.empty()) break;
    }
    return start;
}

Result<Child> play(const fs::path& profile, const fs::path& log) {
    const auto game = game_exe();
    if (!game) return failure("zvk-game is not beside the launcher");
    if (log.has_parent_path()) {
        std::error_code error;
        fs::create_directories(log.parent_path(), error);
        if (error) return failure(fmt::format("{}: {}", setup::lossy(log.parent_path()), error.message()));
    }
    const Fd out(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out) return failure(failed(log, errno));
    // Both streams share the one open file, so the log keeps the order in
    // which they were written.
    const Fd err(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
    if (!err) return failure(std::strerror(errno));
    Command command{.program = *game,
                    .args = {"--profile", profile.string(), "frontend", "boot"},
                    .folder = resources_root(),
                    .env = {},
                    .in = Stdio::null(),
                    .out = Stdio::file(out),
                    .err = Stdio::file(err)};
    auto child = Child::spawn(command);
    if (!child) return failure(fmt::format("{}: {}", setup::lossy(*game), child.error().text()));
    return child;
}

Result<void> studio() {
    const auto program = studio_exe();
    if (!program) return failure("ZVK Studio is not beside the launcher");
    return spawn_detached({.program = *program, .args = {"--packs"}, .folder = resources_root()});
}

Result<void> open_url(const std::string& address) {
    if (!address.starts_with("https://") && !address.starts_with("http://"))
        return failure(fmt::format("{}: not a web address", address));
    if (auto started = spawn_detached({.program = "xdg-open", .args = {address}}); !started)
        return failure(fmt::format("The browser didn't open: {}", started.error().text()));
    return {};
}

void open_folder(const fs::path& path) { (void)spawn_detached({.program = "xdg-open", .args = {path.string()}}); }

}  // namespace zvk_launcher::launch
