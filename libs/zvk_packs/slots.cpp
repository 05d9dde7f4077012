/*
 * Lists what a pack supplies as slot texts by looking through its folders and list files, then
 * groups and counts such texts by kind. slots calls one helper per kind of content, each adding to
 * a shared vector in no fixed order, and sorts and removes duplicates only at the end. Names are
 * compared in lower case, so files that differ only in case give one slot. by_kind splits the
 * texts again, and kind_counts and counts build on its result.
 */
#include "zvk_packs/slots.hpp"

#include <algorithm>
#include <string_view>

#include "zvk_assets/remaster.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/any_case.hpp"
#include "zvk_packs/shader_list.hpp"
#include "zvk_packs/texts.hpp"
#include "zvk_packs/walk.hpp"

namespace zvk_packs {

namespace {

namespace fs = std::filesystem;

std::string lowered(const fs::path& name) { return zvk_core::ascii_lower(detail::shown(name)); }

// The lower-case stems of the files directly in `folder` whose extension
// is `ext` in any case.
std::vector<std::string> stems(const fs::path& folder, std::string_view ext) {
    std::vector<std::string> out;
    // Only the last extension is removed, so "arena.stadium.ron" would give "arena.stadium".
    for (const fs::path& file : files_in(folder))
        if (detail::has_extension(file, ext)) out.push_back(lowered(file.filename().replace_extension()));
    return out;
}

void add_all(std::vector<std::string>& out, std::string_view kind, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        out.push_back(std::string(kind) + name);
}

void add_textures(const Pack& pack, std::vector<std::string>& out) {
    const auto list = pack.part("textures/textures.txt");
    if (!list) return;
    auto read = zvk_assets::remaster::Remastered::read(*list);
    if (!read) return;
    // The names go in as textures() gives them, without lower-casing here. One picture can stand
    // for several textures, and each gets its own slot.
    for (const auto& [name, png] : read->textures())
        out.push_back("texture/" + name);
}

void add_stadiums(const Pack& pack, std::vector<std::string>& out) {
    std::error_code ec;
    // A missing folder sets `ec` at once, so the loop does not run. An error while stepping ends
    // it too, and the slots found so far stay.
    for (fs::directory_iterator it(pack.dir / "stadiums", ec), end; !ec && it != end; it.increment(ec)) {
        // The type check has its own error code, so that one entry that cannot be examined is
        // passed over without ending the loop.
        std::error_code kind;
        if (fs::is_directory(it->path(), kind)) out.push_back("stadium/" + lowered(it->path().filename()));
    }
}

void add_shaders(const Pack& pack, std::vector<std::string>& out) {
    const auto folder = pack.part("shaders");
    if (!folder) return;
    auto list = ShaderList::read(*folder);
    if (!list) return;
    for (const MaterialShaderEntry& m : list->materials)
        out.push_back(m.slot());
    for (const PostPassEntry& p : list->post)
        out.push_back(p.slot(pack.manifest.id));
}

void add_team_tuning(const Pack& pack, std::vector<std::string>& out) {
    std::error_code ec;
    for (fs::directory_iterator it(pack.dir / "tuning" / "teams", ec), end; !ec && it != end; it.increment(ec)) {
        // The folder's name becomes part of the slot: "CarWor/Keeper.cli" gives
        // "tuning/teams/carwor/keeper".
        const std::string team = lowered(it->path().filename());
        for (const std::string& stem : stems(it->path(), "cli"))
            out.push_back("tuning/teams/" + team + "/" + stem);
    }
}

// Every entry at any depth under "disc" that is not a folder, links
// followed; a link back up the walk is not followed again.
void add_disc(const Pack& pack, std::vector<std::string>& out) {
    detail::walk(
        pack.dir / "disc",
        [&](const detail::WalkEntry& e) {
            // A folder gives no slot of its own, but the walk has to go on into it.
            if (fs::is_directory(e.status)) return true;
            std::string name = lowered(e.relative.generic_string());
            // A backslash inside a name counts as a separator, so "Root\Tex/Wood.FSH" gives
            // "disc/root/tex/wood.fsh", the same slot as a file in real folders of those names.
            std::replace(name.begin(), name.end(), '\\', '/');
            out.push_back("disc/" + name);
            return true;
        },
        [](const fs::path&, std::error_code) { return true; });
}

}  // namespace

std::vector<std::string> slots(const Pack& pack) {
    std::vector<std::string> out;
    add_textures(pack, out);
    add_all(out, "movie/", stems(pack.dir / "movies", "mp4"));
    // The stems are already in lower case, so "Crops.RON" is left out as well.
    for (const std::string& stem : stems(pack.dir / "screens", "ron"))
        if (stem != "crops") out.push_back("screen/" + stem);
    add_all(out, "hud/", stems(pack.dir / "hud", "ron"));
    add_all(out, "look/", stems(pack.dir / "looks", "ron"));
    add_stadiums(pack, out);
    // The file's presence alone makes the slot, which has no "/" and is therefore a kind without
    // an entry name.
    if (pack.part("fonts.txt")) out.push_back("fonts");
    add_all(out, "player/", glbs_under(pack.dir / "players"));
    add_all(out, "prop/", glbs_under(pack.dir / "props"));
    add_all(out, "model/", glbs_under(pack.dir / "models"));
    add_all(out, "tuning/", stems(pack.dir / "tuning", "cli"));
    add_shaders(pack, out);
    add_team_tuning(pack, out);
    add_disc(pack, out);
    // unique removes only neighbours that are equal, so the sort must come first.
    std::stable_sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::map<std::string, std::vector<std::string>> by_kind(const std::vector<std::string>& slots) {
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& slot : slots) {
        const std::size_t cut = slot.find('/');
        if (cut == std::string::npos)
            out[slot].emplace_back();
        else
            out[slot.substr(0, cut)].push_back(slot.substr(cut + 1));
    }
    return out;
}

std::map<std::string, std::size_t> kind_counts(const std::vector<std::string>& slots) {
    std::map<std::string, std::size_t> out;
    for (const auto& [kind, entries] : by_kind(slots)) out.emplace(kind, entries.size());
    return out;
}

std::vector<std::string> counts(const std::map<std::string, std::size_t>& kinds) {
    std::vector<std::string> out;
    for (const auto& [kind, count] : kinds) out.push_back(std::to_string(count) + " " + kind);
    return out;
}

}  // namespace zvk_packs
