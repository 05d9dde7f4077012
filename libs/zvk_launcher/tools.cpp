/*
 * Runs the launcher's checks from the command line and prints what they find as plain text. Each
 * tool calls into the setup, store or updates code, hands an error to `fail`, and otherwise
 * returns a status: 0, or 3 where a check finished with a negative verdict. `fail` does not
 * return, so the code after such a test may use the result's value.
 */
#include "zvk_launcher/tools.hpp"

#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "zvk_launcher/main.hpp"
#include "zvk_launcher/setup/exe_check.hpp"
#include "zvk_launcher/setup/game_check.hpp"
#include "zvk_launcher/setup/game_files.hpp"
#include "zvk_launcher/setup/import.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_launcher/store/links.hpp"
#include "zvk_launcher/updates/releases.hpp"
#include "zvk_packs/library.hpp"

namespace zvk_launcher::tools {
namespace fs = std::filesystem;

int check_exe(const fs::path& file) {
    const auto check = setup::check_exe(file);
    fmt::print("{}  sha256 {}  {} load sets\n", check.verdict.message(), check.sha256, check.load_sets);
    // 3 means the file was examined and not accepted.
    return check.verdict.acceptable() ? 0 : 3;
}

int check_game(const fs::path& folder) {
    setup::Progress progress;
    const auto check = setup::check_game(folder, progress);
    if (!check) fail(check.error());
    fmt::print("{}\n", check->summary());
    for (const auto& name : check->changed) fmt::print("  changed: {}\n", name);
    for (const auto& name : check->missing) fmt::print("  missing: {}\n", name);
    for (const auto& name : check->extra) fmt::print("  not in the edition: {}\n", name);
    // Changed and extra files are listed but do not affect the status; it depends on `absent`
    // alone.
    return check->absent.empty() ? 0 : 3;
}

// Checks the executable and the game folder first, then copies. The executable's verdict is
// printed but not tested here; it travels with the game check into `setup::import`, whose error
// ends the tool.
int import(const fs::path& exe, const fs::path& folder) {
    const auto exe_check = setup::check_exe(exe);
    fmt::print("exe: {}\n", exe_check.verdict.message());
    setup::Progress checking;
    const auto game = setup::check_game(folder, checking);
    if (!game) fail(game.error());
    fmt::print("game: {}\n", game->summary());
    const auto library = zvk_packs::library_dir();
    if (!library) fail("no library folder");
    // The copy gets its own `Progress`, so nothing counted or set during the check carries over.
    setup::Progress copying;
    const auto profile = setup::import(*game, exe_check, *library, copying);
    if (!profile) fail(profile.error());
    fmt::print("imported into {}; profile {}\n", setup::lossy(setup::game_dir(*library, *game)),
               setup::lossy(*profile));
    return 0;
}

int hashes(const fs::path& folder, const std::string& id, const std::string& name) {
    setup::Progress progress;
    const auto digests = setup::hash_tree(folder, progress);
    // Tested before the first line is printed, so a failed run leaves no partial list on standard
    // output.
    if (!digests) fail(digests.error());
    fmt::print("# {}: SHA-256 of the game files the remaster reads, made by `zvk-launcher hashes` (hashes\n", name);
    fmt::print("# and file names only, no game data).\n");
    fmt::print("edition {} {}\n", id, name);
    for (const auto& file : *digests) fmt::print("{} {}\n", file.digest, file.name);
    return 0;
}

int check_link(const std::string& link) {
    // A fresh folder of our own, never one planted under the expected name.
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    // `mkdtemp` replaces the six X's in place, so the text must be writable, and afterwards it
    // holds the folder's real name.
    std::string pattern = ((ec ? fs::path("/tmp") : temp) / fmt::format("zvk-check-link-{}-XXXXXX", ::getpid())).string();
    if (::mkdtemp(pattern.data()) == nullptr) fail(fmt::format("{}: {}", pattern, std::error_code(errno, std::generic_category()).message()));
    const fs::path folder = pattern;
    const auto checked = store::check_link(link, folder);
    // The folder goes before the result is tested, since `fail` would end the process and leave it
    // behind. With `ec` given, a failed removal raises no exception and does not change the
    // answer.
    fs::remove_all(folder, ec);
    if (!checked) fail(checked.error());
    fmt::print("fetched {}\n{} bytes, sha256 {}\n", checked->direct, checked->size, checked->sha256);
    return 0;
}

int check_updates() {
    // Read once, so the address printed on an error is the one that was tried.
    const std::string url = updates::releases_url();
    const auto releases = updates::fetch(url);
    // An unreachable list is the tool's answer, not its failure.
    if (!releases) {
        fmt::print("{}: {}\n", url, releases.error().text());
        return 0;
    }
    for (const updates::Release& r : *releases) fmt::print("{} {} {}\n", r.tag_name, r.date(), r.title());
    const semver::Version own = updates::current();
    const auto update = updates::newer(*releases, own);
    fmt::print("newer than {}: {}\n", own.to_string(), update ? update->tag_name : std::string("none"));
    return 0;
}

}  // namespace zvk_launcher::tools
