/*
 * Takes the pack being edited to an archive or into the running game. A plain build runs on its
 * own thread and leaves its result in a shared slot, which poll() empties from the editor's side.
 * Installing instead runs on the calling thread, from a temporary archive to the library, and then
 * turns the pack on and starts the game. Outcomes are told through the editor's status line.
 */
#include "zvk_studio/packs/build_and_play.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "semver/version.hpp"
#include "zvk_packs/archive.hpp"
#include "zvk_studio/packs/child.hpp"

namespace zvk_studio::packs {
namespace fs = std::filesystem;

namespace {

// Cuts white space at both ends only; text of nothing else gives an empty string.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

// A folder only this user can reach, made afresh for one install.
zvk_core::Result<fs::path, std::string> private_temp_folder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) return tl::make_unexpected(ec.message());
    std::string name = (base / "zvk-studio-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the name must be writable and holds the
    // real folder afterwards. It makes the folder with access for its owner alone.
    if (::mkdtemp(name.data()) == nullptr) return tl::make_unexpected(fmt::format("{}: {}", name, std::strerror(errno)));
    return fs::path(name);
}

// Needs editor.pack to be set, which install_and_play checks.
void install_road(PackEditor& editor) {
    const auto where = editor.library();
    if (!where) {
        editor.status = "no library";
        return;
    }
    // The archive leaves hidden files out, so installing a pack over its
    // own folder would lose them: it is already what the game reads.
    if (same_folder(editor.pack->dir, where->first / editor.pack->manifest.id)) return turn_on_and_play(editor);

    auto temp = private_temp_folder();
    if (!temp) {
        editor.status = std::move(temp.error());
        return;
    }
    // Each step of the chain runs only if the one before it worked, and the first failure puts its
    // message in the status. A pack already installed stays so when turning it on or starting the
    // game fails.
    auto built = zvk_packs::archive::build(editor.pack->dir, *temp);
    if (!built) {
        editor.status = built.error().text();
    } else if (auto pack = zvk_packs::archive::install(built->archive, where->first); !pack) {
        editor.status = pack.error().text();
    } else if (auto on = editor.turn_on(); !on) {
        editor.status = std::move(on.error());
    } else if (auto started = play(); !started) {
        editor.status = std::move(started.error());
    } else {
        editor.status = fmt::format("Installed in {} and on; the game is starting.", pack->dir.string());
    }
    // Reached after success and after a failure in the chain alike. The error is dropped so that a
    // failed clean-up does not replace the status.
    std::error_code ec;
    fs::remove_all(*temp, ec);
}

}  // namespace

// Part 0 raises the patch, 1 the minor and any other number the major, with the lower ones set to
// 0: "1.4.2" becomes "1.4.3", "1.5.0" or "2.0.0". Text that is no version comes back unchanged.
std::string bump(std::string_view version, unsigned part) {
    auto parsed = semver::Version::parse(version);
    if (!parsed) return std::string(version);
    // One more than this would wrap round to 0, so a number already at the top leaves the version
    // as it is.
    constexpr auto top = std::numeric_limits<std::uint64_t>::max();
    semver::Version v = *parsed;
    if (part == 0) {
        if (v.patch == top) return std::string(version);
        ++v.patch;
    } else if (part == 1) {
        if (v.minor == top) return std::string(version);
        ++v.minor;
        v.patch = 0;
    } else {
        if (v.major == top) return std::string(version);
        ++v.major;
        v.minor = 0;
        v.patch = 0;
    }
    // The raised version is a plain release: "1.2.3-beta" with part 0 gives "1.2.4".
    v.pre.clear();
    return v.to_string();
}

// Looks for the game beside the running studio, whose own path Linux gives as the link
// /proc/self/exe, so the current folder does not matter.
zvk_core::Result<void, std::string> play() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return tl::make_unexpected(ec.message());
    const fs::path game = self.parent_path() / "zvk-game";
    if (!fs::is_regular_file(game, ec))
        return tl::make_unexpected(
            fmt::format("{} is not built (cmake --build build --target zvk-game)", game.string()));
    return start_detached(game, {"frontend", "boot"});
}

void open_with_system(const fs::path& path) { (void)start_detached("xdg-open", {path.string()}); }

// A file that is missing or cannot be read gives no time instead of an exception.
std::optional<fs::file_time_type> modified(const fs::path& path) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return time;
}

std::size_t error_count(const PackEditor& editor) {
    std::size_t count = 0;
    for (const auto& finding : editor.findings)
        if (finding.severity == zvk_packs::Severity::Error) ++count;
    return count;
}

std::string archive_line(const fs::path& archive, std::uint64_t bytes) {
    // A megabyte is a million bytes here: 2500000 shows as "2.5 MB".
    return fmt::format("{} ({:.1f} MB)", archive.string(), static_cast<double>(bytes) / 1e6);
}

void start_build(PackEditor& editor) {
    if (!editor.pack) return;
    // Shared by the editor and the thread, so it lives until both let go. A second build puts a
    // new slot in the editor, and the first one's result is then never picked up. The thread gets
    // copies of both paths and does not touch the editor.
    auto slot = std::make_shared<BuildSlot>();
    editor.build_slot = slot;
    // Detached, so that closing the studio cannot abort a build half-way.
    std::thread([slot, dir = editor.pack->dir, into = fs::path(trimmed(editor.build_folder))] {
        auto built = zvk_packs::archive::build(dir, into);
        if (built)
            slot->store(BuiltArchive{std::move(built->archive), std::move(built->warnings)});
        else
            slot->store(tl::make_unexpected(built.error().text()));
    }).detach();
}

// True while a build is still running, false when there is none or its result has just been taken
// over.
bool poll(PackEditor& editor) {
    if (!editor.build_slot) return false;
    auto taken = editor.build_slot->take();
    if (!taken) return true;
    editor.build_slot.reset();
    // The status is made first, as the result is moved away just below.
    editor.status = *taken ? fmt::format("Built {}.", (*taken)->archive.string())
                           : fmt::format("Not built: {}", taken->error());
    editor.build_result = std::move(*taken);
    return false;
}

void turn_on_and_play(PackEditor& editor) {
    if (auto on = editor.turn_on(); !on) {
        editor.status = std::move(on.error());
    } else if (auto started = play(); !started) {
        editor.status = std::move(started.error());
    } else {
        editor.status = "The game is starting.";
    }
}

void install_and_play(PackEditor& editor) {
    if (editor.pack) install_road(editor);
    // Done here and not in install_road, so that it also follows that function's early returns.
    editor.read_installed();
}

}  // namespace zvk_studio::packs
