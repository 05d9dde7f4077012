/*
 * Copies chosen parts of a development folder into two local packs and, if either is made, puts
 * them in the profile. `migrate` reads the profile to learn the packs folder, then calls
 * `migrate_pack` once for each table of entries. That keeps the entries that exist, sends each
 * through `copy_tree`, creates the pack around the result and runs the pack checks. Errors travel
 * up as ready text, and the profile, changed only in memory until then, is written last.
 */
#include "zvk_game/packs/migrate.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "zvk_game/packs/checks.hpp"
#include "zvk_game/packs/cli.hpp"
#include "zvk_game/packs/files.hpp"
#include "zvk_packs/manifest.hpp"
#include "zvk_packs/pack.hpp"

namespace zvk_game::packs {

namespace {

namespace fs = std::filesystem;

constexpr const char* remaster_id = "local.remastered";
constexpr const char* stadium_id = "local.brksum-test";

// `textures.txt` and `pngs` both move under `textures`, so a relative name such as
// `pngs/grass.png` in the list still points at the copied picture.
constexpr std::array<CopyEntry, 8> remaster_entries = {{
    {"textures.txt", "textures/textures.txt"},
    {"pngs", "textures/pngs"},
    {"movies", "movies"},
    {"screens", "screens"},
    {"hud", "hud"},
    {"looks", "looks"},
    {"fonts.txt", "fonts.txt"},
    {"fonts", "fonts"},
}};
constexpr std::array<CopyEntry, 1> stadium_entries = {{{"stadiums", "stadiums"}}};

// An `unexpected` converts to a failed Result whatever its value type, so callers can return this
// directly.
tl::unexpected<std::string> error_at(const fs::path& path, const std::error_code& ec) {
    return tl::make_unexpected(fmt::format("{}: {}", shown(path), ec.message()));
}

// Anything at all, a dangling link too.
bool something_at(const fs::path& path) {
    // The overload with an error code keeps a failed look-up from throwing.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A file or a folder, links followed.
bool file_or_folder_at(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Whether `path` is `folder` or lies inside it, both canonical.
bool within(const fs::path& path, const fs::path& folder) {
    // Compares whole path parts, not characters: `/p/ab` is not within `/p/a`. Equal paths count
    // as within; a path shorter than `folder` does not, since `f` then stops before the end.
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

// The state of one `copy_tree` call, shared by the whole recursion. `on_the_way` holds the open
// chain of folders, not all those visited, so a folder reached through two separate links is
// copied twice.
struct Copy {
    fs::path keep_out;  // canonical
    std::set<fs::path> on_the_way;  // canonical folders being copied

    zvk_core::Result<std::uint64_t, std::string> tree(const fs::path& from, const fs::path& to) {
        std::error_code ec;
        // Links are followed here, so a link to a file arrives as a plain file with the content.
        if (fs::is_regular_file(from, ec)) return file(from, to);

        // A folder inside the one being filled, or one already on the way
        // down, would be copied into itself without end.
        const fs::path canonical = fs::canonical(from, ec);
        // A skipped folder counts as 0 bytes and is no error, so the copying goes on with its
        // neighbours.
        if (ec || within(canonical, keep_out) || on_the_way.contains(canonical)) return 0;
        // Made before the listing starts, so an empty source folder still gives an empty target. A
        // folder that exists already is no error.
        fs::create_directories(to, ec);
        if (ec) return error_at(to, ec);
        fs::directory_iterator it(from, ec);
        if (ec) return error_at(from, ec);
        // Must stand before the loop, whose recursive calls test the set, and be undone after it.
        // The early error return may leave the entry in, because the whole copy ends there.
        on_the_way.insert(canonical);
        std::uint64_t bytes = 0;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            std::error_code status;
            if (!fs::exists(it->path(), status) || status) continue;  // a dangling link, or one that cannot be read
            auto copied = tree(it->path(), to / it->path().filename());
            if (!copied) return copied;
            bytes += *copied;
        }
        on_the_way.erase(canonical);
        return bytes;
    }

    static zvk_core::Result<std::uint64_t, std::string> file(const fs::path& from, const fs::path& to) {
        std::error_code ec;
        const fs::path parent = to.parent_path();
        // A single file such as `textures/textures.txt` may be the first thing copied, with no
        // folder made for it yet. A bare file name has an empty parent, which cannot be created.
        if (!parent.empty()) {
            fs::create_directories(parent, ec);
            if (ec) return error_at(parent, ec);
        }
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec) return error_at(from, ec);
        const std::uintmax_t size = fs::file_size(to, ec);
        // The size serves just the report, so failing to read it counts as 0 and does not undo a
        // good copy.
        return ec ? 0 : std::uint64_t{size};
    }
};

zvk_packs::Manifest manifest_of(const std::string& id, const std::string& name, const std::string& description) {
    zvk_packs::Manifest m;
    m.id = id;
    m.name = name;
    m.version = "1.0.0";
    m.description = description;
    m.kind = zvk_packs::Kind::Visual;
    return m;
}

}  // namespace

zvk_core::Result<std::uint64_t, std::string> copy_tree(const fs::path& from, const fs::path& to,
                                                       const fs::path& keep_out) {
    // `within` compares canonical paths, so `keep_out` has to be one too. The weak form is needed
    // because the pack's folder does not exist before its first entry is copied.
    Copy copy{fs::weakly_canonical(keep_out), {}};
    return copy.tree(from, to);
}

void migrate_clean_up(std::vector<zvk_packs::Entry>& entries) {
    // Removes duplicates as well and keeps the order of the rest.
    std::erase_if(entries, [](const zvk_packs::Entry& e) { return e.id == stadium_id; });
}

zvk_core::Result<bool, std::string> migrate_pack(const fs::path& packs_folder, const std::string& id,
                                                 const std::string& name, const std::string& description,
                                                 const fs::path& from, std::span<const CopyEntry> entries) {
    const fs::path folder = packs_folder / id;
    // Looked at before anything is written. The result is false, not an error, so an existing
    // first pack does not stop `migrate` from making the second.
    if (something_at(folder)) {
        fmt::print("{}: {} is there already (delete it to migrate again)\n", id, shown(folder));
        return false;
    }
    std::vector<CopyEntry> kept;
    // Filtering first means that no folder is created when no entry exists.
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept),
                 [&](const CopyEntry& e) { return file_or_folder_at(from / e.source); });
    if (kept.empty()) {
        fmt::print("{}: nothing in {} for it\n", id, shown(from));
        return false;
    }
    std::uint64_t bytes = 0;
    for (const CopyEntry& e : kept) {
        auto copied = copy_tree(from / e.source, folder / e.target, folder);
        if (!copied) return tl::make_unexpected(std::move(copied.error()));
        bytes += *copied;
    }
    // Comes after the loop, so a failed copy returns before any manifest is written.
    auto pack = zvk_packs::Pack::create(folder, manifest_of(id, name, description));
    if (!pack) return tl::make_unexpected(pack.error().text());
    // Megabytes of 1e6 bytes, rounded to whole ones: 2,600,000 bytes show as 3 MB, a few bytes as
    // 0 MB.
    fmt::print("{}: {} ({:.0f} MB)\n", id, shown(folder), static_cast<double>(bytes) / 1e6);
    // Just the error side stops the migration; the value the check returns is not looked at.
    if (auto checked = check(folder, nullptr); !checked) return tl::make_unexpected(std::move(checked.error()));
    return true;
}

zvk_core::Result<void, std::string> migrate(const fs::path& from) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return tl::make_unexpected(fmt::format("{}: no such folder", shown(from)));
    auto file = profile();
    if (!file) return tl::make_unexpected(std::move(file.error()));
    const auto packs_folder = packs_dir(file->profile);
    if (!packs_folder) return tl::make_unexpected(std::move(packs_folder.error()));
    const auto remaster =
        migrate_pack(*packs_folder, remaster_id, "Local remaster",
                     "Made from a development remastered/ folder: its textures, movies, screen layouts, HUD scenes, "
                     "looks and fonts. Made from the game's own files: keep it to yourself.",
                     from, remaster_entries);
    if (!remaster) return tl::make_unexpected(std::move(remaster.error()));
    const auto stadium = migrate_pack(*packs_folder, stadium_id, "Brackmoor summer stadium (test)",
                                      "The remastered brk_sum stadium as the front end's background, made in a 3-D "
                                      "modelling program over the game's geometry: a test, kept to yourself.",
                                      from, stadium_entries);
    if (!stadium) return tl::make_unexpected(std::move(stadium.error()));
    // Each pack enters the profile only if this run made it, so the user's order and switches for
    // an existing one stay.
    if (*remaster) file->profile.put_on_top(remaster_id);
    if (*stadium) {
        // Old entries go first, or the pack would be listed twice. With both packs made, [stadium
        // on, x.y on] becomes [remaster on, x.y on, stadium off].
        migrate_clean_up(file->profile.packs);
        file->profile.packs.push_back({stadium_id, false});
    }
    // With nothing new the profile file is not rewritten at all.
    if (!*remaster && !*stadium) return {};
    if (auto written = write_profile(*file); !written) return written;
    fmt::print("{} is left as it was; the game reads the packs now\n", shown(from));
    return {};
}

}  // namespace zvk_game::packs
