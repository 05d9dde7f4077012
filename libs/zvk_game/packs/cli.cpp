/*
 * Runs the `pack` sub-commands. `run` picks one from the words, the command does its work and
 * hands back a `Done`, and `cli` alone turns that into a return or the end of the process.
 * Installing a pack, or switching or moving one, follows one path: `profile` gives a copy of the
 * profile with its file, the copy is edited in memory, and `write_profile` stores it as the last
 * step. Leaving that step out would lose the change.
 */
#include "zvk_game/packs/cli.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/packs/checks.hpp"
#include "zvk_game/packs/files.hpp"
#include "zvk_game/packs/migrate.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_packs/archive.hpp"
#include "zvk_packs/manifest.hpp"
#include "zvk_packs/slots.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_game::packs {

namespace {

namespace fs = std::filesystem;

// A sub-command that did not succeed: the message for the program's line,
// or none when the pack check's report has told why.
struct Refused {
    // When empty, `cli` prints nothing more and just exits with status 1.
    std::optional<std::string> message;
};

using Done = zvk_core::Result<void, Refused>;

tl::unexpected<Refused> refused(std::string message) { return tl::make_unexpected(Refused{std::move(message)}); }

// Prints the process-wide stack as it was built: the packs of the profile in its order, then
// installed ones it does not name, then overlaps and problems. Nothing is changed.
void list() {
    const zvk_packs::Stack& stack = zvk_packs::current();
    if (!stack.profile_path) {
        const auto fallback = zvk_packs::Profile::default_path();
        fmt::print("no profile, so no packs (the default is {})\n", fallback ? shown(*fallback) : "(no library folder)");
    } else {
        fmt::print("profile: {}\n", shown(*stack.profile_path));
    }
    const auto folder = stack.profile.packs_folder();
    // Without a packs folder the listing ends here, before packs, overlaps and problems.
    if (!folder) return;
    fmt::print("packs: {}\n", shown(*folder));

    // Kept for the whole listing, so both loops below work on the same set of packs.
    const zvk_packs::Installed installed = stack.profile.installed();
    for (const zvk_packs::Entry& entry : stack.profile.packs) {
        // The space after "on" pads it to the width of "off", so the ids line up.
        const char* state = entry.enabled ? "on " : "off";
        const auto pack = installed.packs.find(entry.id);
        if (pack == installed.packs.end()) {
            fmt::print("  {} {} (not installed)\n", state, entry.id);
            continue;
        }
        const zvk_packs::Manifest& m = pack->second.manifest;
        fmt::print("  {} {} {} \"{}\"{}: {}\n", state, m.id, m.version, m.name,
                   m.kind == zvk_packs::Kind::Gameplay ? " [Gameplay]" : "",
                   slot_counts(zvk_packs::slots(pack->second)));
    }
    for (const auto& [id, pack] : installed.packs) {
        // A plain reference for the lambda to capture, since not all compilers accept a structured
        // binding there.
        const std::string& wanted = id;
        const bool named = std::any_of(stack.profile.packs.begin(), stack.profile.packs.end(),
                                       [&](const zvk_packs::Entry& e) { return e.id == wanted; });
        if (!named)
            fmt::print("  off {} {} \"{}\" (not in the profile)\n", id, pack.manifest.version, pack.manifest.name);
    }
    const std::vector<zvk_packs::Overlap> overlaps = stack.overlaps();
    if (!overlaps.empty()) fmt::print("overlaps (the first pack wins):\n");
    for (const zvk_packs::Overlap& overlap : overlaps)
        fmt::print("  {}: {}\n", overlap.slot, fmt::join(overlap.ids, " over "));
    for (const std::string& problem : installed.problems)
        fmt::print("problem: {}\n", problem);
    for (const std::string& finding : stack.findings)
        fmt::print("problem: {}\n", finding);
}

// The check with the command line's game data, when it opens; refused
// without a message when the pack does not pass.
Done check_passes(const Args& args, const fs::path& dir) {
    // Game data that does not open is no failure: the check gets a null pointer and leaves the
    // models out. The pointer leads into this local, which therefore has to outlive the call.
    auto game_data = zvk_assets::vfs::Vfs::open(args.data);
    auto ok = check(dir, game_data ? &*game_data : nullptr);
    if (!ok) return refused(std::move(ok.error()));
    // The report has already printed the reasons, so the refusal carries no message.
    if (!*ok) return tl::make_unexpected(Refused{});
    return {};
}

// An output path from the command line wins as it stands. Otherwise the archive goes beside the
// pack's folder: for /x/packs/p that is /x/packs.
fs::path archive_target(const Args& args, const fs::path& dir) {
    if (args.out) return fs::path(*args.out);
    std::error_code ec;
    // Made absolute first because a relative path may have no parent to take: "." has none, while
    // its canonical form does. When this fails, or the folder is a root, the current folder is
    // used.
    const fs::path canonical = fs::canonical(dir, ec);
    if (ec || !canonical.has_parent_path() || canonical.parent_path() == canonical) return ".";
    return canonical.parent_path();
}

Done build(const Args& args, const fs::path& dir) {
    // An error in the check stops the build before an archive is made; warnings let it go on.
    if (auto passed = check_passes(args, dir); !passed) return passed;
    auto built = zvk_packs::archive::build(dir, archive_target(args, dir));
    if (!built) return refused(built.error().text());
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(built->archive, ec);
    // Megabytes are millions of bytes, so 2500000 prints as 2.5. If the size cannot be read the
    // line says 0.0, as the archive is built by then and that is no reason to fail.
    fmt::print("built {} ({:.1f} MB)\n", shown(built->archive), ec ? 0.0 : static_cast<double>(size) / 1e6);
    return {};
}

Done install(const fs::path& archive) {
    // The profile and its packs folder are settled before the archive is unpacked, so a missing
    // one is refused with nothing installed.
    auto file = profile();
    if (!file) return refused(std::move(file.error()));
    const auto folder = packs_dir(file->profile);
    if (!folder) return refused(std::move(folder.error()));
    auto pack = zvk_packs::archive::install(archive, *folder);
    if (!pack) return refused(pack.error().text());
    file->profile.put_on_top(pack->manifest.id);
    fmt::print("installed {} {} into {}, on at the top\n", pack->manifest.id, pack->manifest.version,
               shown(pack->dir));
    if (auto written = write_profile(*file); !written) return refused(std::move(written.error()));
    return {};
}

// The words are "new", the folder, the id and then the name, so `run` must have made sure of four.
// The rest are joined to the name with single spaces: `new p test.p My Pack` names it "My Pack"
// without quotes.
Done make(const std::vector<std::string>& words) {
    const fs::path dir = words[1];
    std::string name = words[3];
    for (std::size_t i = 4; i < words.size(); ++i)
        name += " " + words[i];
    // The pack library refuses a folder that holds "pack.ron" already.
    auto pack = zvk_packs::Pack::create(dir, zvk_packs::Manifest::make(words[2], std::move(name)));
    if (!pack) return refused(pack.error().text());
    fmt::print("made {} in {}\n", pack->manifest.id, shown(dir));
    return {};
}

enum class Change { Enable, Disable, Top };

Done change(const std::string& id, Change how) {
    auto file = profile();
    if (!file) return refused(std::move(file.error()));
    // Only an installed pack can be switched or moved, so a mistyped id is refused rather than
    // entered in the profile. When no packs folder is set, that is the message instead, as there
    // is no place to name.
    if (!file->profile.installed().packs.contains(id)) {
        const auto folder = packs_dir(file->profile);
        if (!folder) return refused(std::move(folder.error()));
        return refused(fmt::format("{}: not installed in {}", id, shown(*folder)));
    }
    if (how == Change::Top)
        file->profile.put_on_top(id);
    else
        file->profile.set_enabled(id, how == Change::Enable);
    if (auto written = write_profile(*file); !written) return refused(std::move(written.error()));
    return {};
}

Done migrated(const fs::path& from) {
    if (auto made = migrate(from); !made) return refused(std::move(made.error()));
    return {};
}

// Runs the sub-command the words name; none when they name none.
std::optional<Done> run(const Args& args) {
    const std::vector<std::string>& words = args.words;
    const std::string& word = words[0];
    const std::size_t count = words.size();
    if (word == "list" && count == 1) {
        list();
        return Done{};
    }
    if (word == "migrate" && count <= 2) return migrated(count == 2 ? fs::path(words[1]) : fs::path("remastered"));
    if (word == "new" && count >= 4) return make(words);
    // The commands below take exactly one argument, so past this point words[1] exists. A known
    // word with the wrong count, such as "list" with an argument, also ends here and leads to the
    // usage text.
    if (count != 2) return std::nullopt;
    if (word == "check") return check_passes(args, words[1]);
    if (word == "build") return build(args, words[1]);
    if (word == "install") return install(words[1]);
    if (word == "enable") return change(words[1], Change::Enable);
    if (word == "disable") return change(words[1], Change::Disable);
    if (word == "top") return change(words[1], Change::Top);
    return std::nullopt;
}

}  // namespace

zvk_core::Result<ProfileFile, std::string> profile() {
    const zvk_packs::Stack& stack = zvk_packs::current();
    if (stack.profile_path) return ProfileFile{*stack.profile_path, stack.profile};
    const auto fallback = zvk_packs::Profile::default_path();
    if (!fallback)
        return tl::make_unexpected(std::string("no profile: give --profile FILE (no library folder in this environment)"));
    // A stack built without packs (--no-packs) still must not write an
    // empty profile over the player's own.
    std::error_code ec;
    if (fs::is_regular_file(*fallback, ec)) {
        auto stored = zvk_packs::Profile::read(*fallback);
        // A stored profile that does not read is an error, not an empty profile, as writing that
        // back would replace the player's file.
        if (!stored) return tl::make_unexpected(stored.error().text());
        return ProfileFile{*fallback, std::move(*stored)};
    }
    // There is no file yet: the stack's profile is paired with the default path, where a later
    // `write_profile` puts it.
    return ProfileFile{*fallback, stack.profile};
}

zvk_core::Result<void, std::string> write_profile(const ProfileFile& file) {
    if (auto written = file.profile.write(file.path); !written) return tl::make_unexpected(written.error().text());
    fmt::print("profile: {}\n", shown(file.path));
    return {};
}

zvk_core::Result<fs::path, std::string> packs_dir(const zvk_packs::Profile& profile) {
    const auto folder = profile.packs_folder();
    if (!folder) return tl::make_unexpected(std::string("no packs folder: set packs_dir in the profile"));
    return *folder;
}

void cli(const Args& args) {
    // This and the other calls of `usage` and `fail` are relied on not to return: going on from
    // here would read the first of no words.
    if (args.words.empty()) usage();
    const std::optional<Done> done = run(args);
    if (!done) usage();
    // The outer value says that a sub-command was found, the inner one that it succeeded.
    if (*done) return;
    if (done->error().message) fail(*done->error().message);
    // The check's report said why.
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace zvk_game::packs
