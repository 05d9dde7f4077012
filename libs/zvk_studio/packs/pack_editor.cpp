/*
 * Holds the pack under edit twice: pack mirrors the disk, while manifest and the three
 * comma-separated texts are the working copy. open fills both sides, edited folds the texts back
 * into a manifest, dirty compares the two and save writes the difference. refresh derives
 * findings, slots and textures from the pack's folder and has to follow changes there. library
 * locates the packs folder and the profile for installed, read_installed and turn_on. open and
 * save report through status, whereas turn_on hands its error back.
 */
#include "zvk_studio/packs/pack_editor.hpp"

#include <system_error>

#include <fmt/format.h>

#include "zvk_assets/remaster.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/packs/checks.hpp"
#include "zvk_packs/authoring.hpp"
#include "zvk_packs/profile.hpp"
#include "zvk_packs/slots.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_studio/packs/game_names.hpp"

namespace zvk_studio::packs {
namespace fs = std::filesystem;

namespace {

// The counterpart of list: {"a", "b"} becomes "a, b" and is split back into the same entries, so a
// pack just opened does not count as changed.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ", ";
        out += item;
    }
    return out;
}

// A trailing separator yields an empty last part, dropped like ".": "packs/./a/" gives "packs" and
// "a". This works on the text alone, so ".." stays and links are not followed.
std::vector<fs::path> parts_of(const fs::path& path) {
    std::vector<fs::path> parts;
    for (const auto& part : path)
        if (!part.empty() && part != ".") parts.push_back(part);
    return parts;
}

// The folder that holds `dir`, read from its parts; none at the top.
std::optional<fs::path> parent_of(const fs::path& dir) {
    // parent_path would answer "packs/a" for "packs/a/"; going by the parts gives "packs" with or
    // without the separator.
    const auto parts = parts_of(dir);
    if (parts.size() < 2) return std::nullopt;
    fs::path parent;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent /= parts[i];
    return parent;
}

}  // namespace

std::vector<std::string> list(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The last piece ends at text.size(), which sets start one past it and ends the loop. " a, ,b"
    // gives "a" and "b", the blank piece between them being dropped.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view piece = text.substr(start, comma - start);
        const auto first = piece.find_first_not_of(" \t\r\n\f\v");
        if (first != std::string_view::npos) {
            const auto last = piece.find_last_not_of(" \t\r\n\f\v");
            out.emplace_back(piece.substr(first, last - first + 1));
        }
        start = comma + 1;
    }
    return out;
}

bool same_folder(const fs::path& a, const fs::path& b) { return parts_of(a) == parts_of(b); }

PackEditor PackEditor::create(const zvk_assets::vfs::Vfs& vfs, const std::optional<fs::path>& folder) {
    PackEditor editor;
    // Gives the working copy something to hold while no pack is open; dirty does not look at it
    // then.
    editor.manifest = zvk_packs::Manifest::make("you.pack", "A pack");
    const std::vector<std::string> paths = vfs.paths();
    editor.game_textures = packs::game_textures(paths);
    editor.game_movies = packs::game_movies(paths);
    editor.game_stadiums = packs::game_stadiums(paths);
    editor.game_models = models::game_models(paths);
    // Has to be set before open, whose refresh passes it on to the findings. Just the address is
    // kept, so the Vfs must outlive the editor.
    editor.vfs = &vfs;
    editor.read_installed();
    if (folder) editor.open(*folder);
    return editor;
}

void PackEditor::open(const fs::path& folder) {
    auto opened = zvk_packs::Pack::open(folder);
    if (!opened) {
        status = opened.error().text();
        return;
    }
    manifest = opened->manifest;
    authors = joined(manifest.authors);
    requires_ = joined(manifest.requires_);
    conflicts = joined(manifest.conflicts);
    const auto parent = parent_of(opened->dir);
    // Builds go beside the pack by default; a pack folder without a parent leaves the field empty.
    build_folder = parent ? parent->string() : std::string();
    status = fmt::format("Opened {}.", opened->dir.string());
    // Moves the opened pack away, so everything read from opened has to come before this line.
    pack = std::move(*opened);
    pack_picture.reset();
    // The last build's outcome belonged to the pack that was open before.
    build_result.reset();
    refresh();
}

zvk_packs::Manifest PackEditor::edited() const {
    zvk_packs::Manifest out = manifest;
    // The lists inside manifest are stale as soon as a text is edited; the texts are what counts.
    out.authors = list(authors);
    out.requires_ = list(requires_);
    out.conflicts = list(conflicts);
    return out;
}

bool PackEditor::dirty() const {
    // Compares the split lists, not the texts, so typing "a,b" for "a, b" is no change.
    if (pack && edited() != pack->manifest) return true;
    return tuning.script.changed() || shaders.source.changed();
}

void PackEditor::save() {
    // The status shows the last outcome, but never lets a later success
    // hide an earlier write of the same save that failed.
    std::optional<std::string> failed;
    if (tuning.script.changed()) {
        status = tuning.save();
        // A script that still counts as changed after its save was not written; this is how a
        // failure is told from a success, as both leave a message in the status.
        if (tuning.script.changed()) failed = status;
    }
    if (shaders.source.changed()) {
        status = shaders.save();
        if (shaders.source.changed() && !failed) failed = status;
    }
    const auto keep_failure = [&] {
        if (failed) status = *failed;
    };
    if (!pack) return keep_failure();
    zvk_packs::Manifest next = edited();
    if (next == pack->manifest) return keep_failure();
    // An invalid manifest stays in the working copy for correcting. The script and the shader
    // source have had their turn by now.
    if (auto valid = next.validate(); !valid) {
        status = fmt::format("Not saved: {}", valid.error().text());
        return keep_failure();
    }
    // pack->save() writes the pack's own manifest, so the new one goes in first. If the write
    // fails, the old one is put back, so that pack still mirrors the disk and dirty stays true.
    zvk_packs::Manifest previous = std::exchange(pack->manifest, std::move(next));
    if (auto written = pack->save(); !written) {
        pack->manifest = std::move(previous);
        status = written.error().text();
    } else {
        status = fmt::format("Saved {}.", (pack->dir / "pack.ron").string());
    }
    refresh();
    // Comes last so that "Saved ..." cannot cover an earlier failure.
    keep_failure();
}

void PackEditor::refresh() {
    if (!pack) return;
    findings = zvk_game::packs::findings(*pack, vfs);
    slots = zvk_packs::slots(*pack);
    // Cleared before the early returns below, so a missing or unreadable list leaves no textures
    // rather than those of an earlier scan.
    pack_textures.clear();
    const fs::path list_path = zvk_packs::authoring::texture_list(pack->dir);
    std::error_code ec;
    if (!fs::is_regular_file(list_path, ec)) return;
    auto read = zvk_assets::remaster::Remastered::read(list_path);
    if (!read) return;
    for (const auto& [name, png] : read->textures()) pack_textures.emplace(name, png);
}

std::optional<std::pair<fs::path, fs::path>> PackEditor::library() const {
    const zvk_packs::Stack& stack = zvk_packs::current();
    std::optional<fs::path> profile = stack.profile_path;
    // The path of the profile in use goes first; the default is the fallback. Without a profile
    // path or a packs folder there is no library.
    if (!profile) profile = zvk_packs::Profile::default_path();
    if (!profile) return std::nullopt;
    auto folder = stack.profile.packs_folder();
    if (!folder) return std::nullopt;
    return std::pair{std::move(*folder), std::move(*profile)};
}

bool PackEditor::installed() const {
    if (!pack) return false;
    const auto where = library();
    if (!where) return false;
    const auto parent = parent_of(pack->dir);
    // The pack has to lie directly in the packs folder: one at packs/x/y has the parent packs/x
    // and does not count.
    return parent && same_folder(*parent, where->first);
}

void PackEditor::read_installed() {
    // A copy, so that setting packs_dir below does not alter the profile in use.
    zvk_packs::Profile profile = zvk_packs::current().profile;
    if (const auto where = library()) profile.packs_dir = where->first;
    installed_packs.clear();
    for (auto& [id, found] : profile.installed().packs)
        installed_packs.push_back({found.manifest.name, id, std::move(found.dir)});
}

zvk_core::Result<void, std::string> PackEditor::turn_on() const {
    const auto where = library();
    if (!pack || !where) return tl::make_unexpected(std::string("no library"));
    const fs::path& path = where->second;
    zvk_packs::Profile profile;
    std::error_code ec;
    // A missing profile starts out as a new one, but one that cannot be read ends the call, since
    // writing would replace the player's file. Reading from disk also keeps entries that the
    // profile in memory may lack.
    if (fs::exists(path, ec)) {
        auto read = zvk_packs::Profile::read(path);
        if (!read) return tl::make_unexpected(read.error().text());
        profile = std::move(*read);
    }
    profile.put_on_top(pack->manifest.id);
    if (auto written = profile.write(path); !written) return tl::make_unexpected(written.error().text());
    return {};
}

}  // namespace zvk_studio::packs
