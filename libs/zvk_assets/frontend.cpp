/*
 * Finds the file behind a resource, either by searching for a group and file name or by looking an
 * id up in tables filled beforehand. The search tries the folders listed for the group, then a
 * folder spelled out by the group's name, then an index of file names, and stops at the first hit.
 * Lookups for a script turn id and column into another id, prefer the alternative stored in
 * `chosen`, and fall back to the tables keyed by id alone. Refreshing the choices therefore
 * changes what later script lookups return.
 */
#include "zvk_assets/frontend.hpp"

#include <cstddef>

#include <fmt/format.h>

#include "zvk_core/text.hpp"

namespace zvk_assets::frontend {
namespace {

// Every piece between separators, empty ones included.
std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    for (std::size_t start = 0;;) {
        const auto end = text.find(sep, start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // The last piece is stored before this return, so n separators give n + 1 pieces and an
        // empty text gives one empty piece.
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

std::string_view last_part(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "FE_Menu_Main" fits "frontend/menus/main/x.fsh": each folder below
// "frontend" begins with the group's part in the same place.
bool fits(std::string_view path, std::string_view group) {
    if (group.size() <= 2 || !group.starts_with("FE_")) return false;
    const auto names = split(zvk_core::ascii_lower(group.substr(3)), '_');
    const auto parts = split(zvk_core::ascii_lower(path), '/');
    // The two extra parts are "frontend" and the file name: "FE_Menu_Main" has 2 names, so its
    // path must have 4 parts.
    if (parts.size() != names.size() + 2 || parts[0] != "frontend") return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!parts[i + 1].starts_with(names[i])) return false;
    return true;
}

std::string font_family(std::string_view group) {
    constexpr std::string_view suffix = "Fonts";
    // "ItalFonts" gives "Ital"; "Fonts" alone and "A_Fonts" both end up as "Latin".
    if (group.size() > suffix.size() && group.ends_with(suffix)) {
        const auto family = group.substr(0, group.size() - suffix.size());
        if (family.find('_') == std::string_view::npos) return std::string(family);
    }
    return "Latin";
}

// What a kind adds to the resource's name to make the file names it looks
// for, in order.
std::span<const std::string_view> name_endings(std::uint32_t kind) {
    // Static, because the returned span points into these arrays after the call. The empty ending
    // of a plain file means that its name already carries its extension.
    static constexpr std::string_view texture[] = {".fsh"}, model[] = {".fpm"}, plain[] = {""},
                                      puppet[] = {".fpm", ".fas"};
    switch (kind) {
    case kTexture: return texture;
    case kModel: return model;
    case kPlainFile: return plain;
    case kPuppet: return puppet;
    // With no endings to try, resolve finds nothing for such a kind.
    default: return {};
    }
}

std::string joined(std::string_view folder, std::string_view file) {
    std::string path;
    path.reserve(folder.size() + 1 + file.size());
    path.append(folder).append("/").append(file);
    return path;
}

std::optional<Found> in_group_folders(const vfs::Vfs& fs, const std::vector<std::string>* folders,
                                      std::string_view c) {
    if (!folders) return std::nullopt;
    std::vector<Candidate> taken;
    for (const auto& f : *folders) {
        std::string path = joined(f, c);
        if (fs.exists(path)) taken.emplace_back(f, std::move(path));
    }
    if (taken.empty()) return std::nullopt;
    Found out;
    // Copied before `taken` is moved from. The first folder in the list wins, and the whole set is
    // kept only when there is a real choice between folders.
    out.path = taken.front().second;
    if (taken.size() >= 2) out.candidates = std::move(taken);
    return out;
}

std::optional<std::string> in_frontend_folder(const vfs::Vfs& fs, std::string_view group, std::string_view c) {
    if (group.size() < 3 || !group.starts_with("FE_")) return std::nullopt;
    constexpr std::string_view top = "frontend/";
    std::string path;
    path.reserve(top.size() + group.size() - 3 + 1 + c.size());
    path.append(top).append(group.substr(3));
    // Runs before the file name is appended, so only the group's underscores become slashes:
    // "FE_Menu_Main" with "a_b.fsh" gives "frontend/Menu/Main/a_b.fsh".
    for (auto it = path.begin() + static_cast<std::ptrdiff_t>(top.size()); it != path.end(); ++it)
        if (*it == '_') *it = '/';
    path.append("/").append(c);
    if (!fs.exists(path)) return std::nullopt;
    return path;
}

std::optional<std::string> in_file_index(const FileIndex& by_file, std::string_view group, std::string_view c) {
    const auto it = by_file.find(zvk_core::ascii_lower(c));
    if (it == by_file.end() || it->second.empty()) return std::nullopt;
    // A file name that occurs once is taken whatever the group; the group is consulted only to
    // tell several paths apart.
    if (it->second.size() == 1) return it->second.front();
    const std::string* only = nullptr;
    for (const auto& p : it->second) {
        if (!fits(p, group)) continue;
        // Two paths that fit are ambiguous, and no result is given rather than an arbitrary one.
        if (only) return std::nullopt;
        only = &p;
    }
    if (!only) return std::nullopt;
    return *only;
}

// Returns a pointer into the map, null when the key is absent, so it must not be kept across a
// change to that map.
template <class Map, class Key>
const typename Map::mapped_type* lookup(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

Found resolve(const vfs::Vfs& fs, const Folders& folders, const FileIndex& by_file, std::string_view group,
              std::string_view file, std::uint32_t kind) {
    // Fonts have one fixed place and skip the search; a missing font leaves `path` empty.
    if (kind == kFont) {
        std::string path = fmt::format("frontend/Common/Fonts/{}/{}.ffn", font_family(group), file);
        Found out;
        if (fs.exists(path)) out.path = std::move(path);
        return out;
    }
    const auto* group_folders = lookup(folders, group);
    std::string c;
    // Each ending goes through all three places before the next is tried, so a puppet's ".fpm" in
    // the index wins over an ".fas" in the group's own folder.
    for (const std::string_view ending : name_endings(kind)) {
        c.assign(file).append(ending);
        if (auto f = in_group_folders(fs, group_folders, c)) return std::move(*f);
        if (auto p = in_frontend_folder(fs, group, c)) return Found{{}, {}, std::move(p)};
        if (auto p = in_file_index(by_file, group, c)) return Found{{}, {}, std::move(p)};
    }
    return {};
}

std::optional<std::string> Resources::path(std::uint32_t id, std::uint8_t column) const {
    const auto* list = lookup(choices, id);
    if (!list || column >= list->size()) return std::nullopt;
    const auto* p = lookup(paths, (*list)[column]);
    if (!p) return std::nullopt;
    return *p;
}

std::optional<std::string> Resources::path_in(std::uint32_t id, std::uint8_t column, const Accept& accept) const {
    const auto* list = lookup(choices, id);
    if (!list || column >= list->size()) return std::nullopt;
    const std::uint32_t e = (*list)[column];
    // When no candidate folder is accepted, the lookup falls through to the default path below.
    if (const auto* places = lookup(candidates, e))
        for (const auto& [folder, p] : *places)
            if (accept(folder)) return p;
    const auto* p = lookup(paths, e);
    if (!p) return std::nullopt;
    return *p;
}

std::optional<std::string> Resources::path_in_script(std::uint32_t script, std::uint32_t id, std::uint8_t column,
                                                     const Accept& accept) const {
    const auto* list = lookup(script_choices, ScriptKey{script, id});
    if (!list) return path_in(id, column, accept);
    // A script with its own column list is bound by it: a column past its end does not fall back
    // to the list kept by id.
    if (column >= list->size()) return std::nullopt;
    const ScriptKey key{script, (*list)[column]};

    const Found* f = nullptr;
    // The stored index is checked against this table's alternatives; when it is absent or too
    // large, the plain entry in `found` is used.
    if (const auto* index = lookup(*chosen, key))
        if (const auto* alts = lookup(alternatives, key); alts && *index < alts->found.size()) f = &alts->found[*index];
    if (!f) f = lookup(found, key);
    // The column has already been applied to get this id. Column 0 of an id's own list is that id
    // itself, so it is not shifted a second time.
    if (!f) return path_in(key.second, 0, accept);

    if (f->path) {
        for (const auto& [folder, p] : f->candidates)
            if (accept(folder)) return p;
        return f->path;
    }
    // The script's resource has a name but no file of its own. A path found for the same id
    // elsewhere may belong to a different resource, so it is used only if its file name matches.
    auto p = path_in(key.second, 0, accept);
    if (!p) return std::nullopt;
    const std::string file = zvk_core::ascii_lower(last_part(*p));
    if (!file.starts_with(f->name)) return std::nullopt;
    // The name must end where the extension begins: "pic" accepts "pic.fsh" but not "picture.fsh".
    if (file.size() != f->name.size() && file[f->name.size()] != '.') return std::nullopt;
    return p;
}

std::optional<std::string> Resources::path_of(std::uint32_t script, std::uint32_t id, std::uint8_t column) const {
    return path_in_script(script, id, column, [](std::string_view) { return false; });
}

std::optional<std::string> Resources::texture(const vfs::Vfs& fs, std::string_view group, std::string_view file) const {
    return resolve(fs, folders, by_file, group, file, kTexture).path;
}

// Const although it stores choices: it writes through the shared pointer, so copies of the table
// see the new choices too.
bool Resources::refresh_choices(const Chooser& chooser) const {
    bool changed = false;
    for (const auto& [key, alts] : alternatives) {
        const auto answer = chooser(alts.script_index, alts.choice_key);
        // No answer, or one out of range, leaves the earlier choice standing.
        if (!answer || *answer >= alts.found.size()) continue;
        const auto [slot, fresh] = chosen->try_emplace(key, *answer);
        // A first answer counts as a change even though there was no earlier value to differ from.
        if (fresh || *slot != *answer) changed = true;
        *slot = *answer;
    }
    return changed;
}

}  // namespace zvk_assets::frontend
