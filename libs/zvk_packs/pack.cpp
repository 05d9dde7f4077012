/*
 * Opens, creates and saves a pack folder and maps game model names to files in it. `open` and
 * `create` both hand out a `Pack` whose manifest has passed `validate`; the caller may then change
 * the manifest, so `save` validates again. `model_slot` holds the naming rule: `model` uses it to
 * go from a game name to a file, and `model_paths` lists the files and uses it again to test each
 * name it derives. The lookups go to the disk on each call and keep nothing.
 */
#include "zvk_packs/pack.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_packs/any_case.hpp"
#include "zvk_packs/read_text.hpp"
#include "zvk_packs/replace_file.hpp"
#include "zvk_packs/texts.hpp"
#include "zvk_packs/walk.hpp"

namespace zvk_packs {

namespace fs = std::filesystem;

namespace {

// Empty pieces are kept, so n separators give n + 1 pieces and empty text gives one empty piece.
// `model_slot` relies on this when it counts pieces: "teams//b" has three.
std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        pieces.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return pieces;
        start = at + 1;
    }
}

}  // namespace

Result<Pack> Pack::open(const fs::path& dir) {
    const fs::path file = dir / "pack.ron";
    auto text = detail::read_text(file);
    if (!text) return zvk_core::fail(text.error());
    auto manifest = Manifest::parse(*text);
    // The manifest's own errors do not name the file, so the path is added here; the error of
    // `read_text` is passed on as it is.
    if (!manifest) return zvk_core::fail(detail::path_error(file, manifest.error().text()));
    return Pack{dir, std::move(*manifest)};
}

Result<Pack> Pack::create(const fs::path& dir, Manifest manifest) {
    std::error_code ec;
    // `symlink_status` does not follow links, so a link with no target also counts as something
    // already there.
    if (fs::exists(fs::symlink_status(dir / "pack.ron", ec)))
        return zvk_core::fail(Error{fmt::format("{}: a pack is there already", detail::shown(dir))});
    // Has to come before the folders are made, so that a refused manifest leaves nothing on the
    // disk.
    if (auto ok = manifest.validate(); !ok) return zvk_core::fail(ok.error());
    // An empty path stands for the current folder, and there is nothing to create for it.
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) return zvk_core::fail(detail::path_error(dir, ec.message()));
    }
    Pack pack{dir, std::move(manifest)};
    if (auto ok = detail::replace_file(dir / "pack.ron", pack.manifest.to_text()); !ok)
        return zvk_core::fail(detail::path_error(dir, ok.error().text()));
    return pack;
}

Result<void> Pack::save() const {
    if (auto ok = manifest.validate(); !ok) return zvk_core::fail(ok.error());
    const fs::path file = dir / "pack.ron";
    if (auto ok = detail::replace_file(file, manifest.to_text()); !ok)
        return zvk_core::fail(detail::path_error(file, ok.error().text()));
    return {};
}

std::optional<fs::path> Pack::part(std::string_view name) const {
    // Joined piece by piece: joining a name with a leading "/" whole would replace `dir`, since an
    // absolute right-hand side wins in `std::filesystem`. An empty first piece does not.
    fs::path path = dir;
    for (const std::string& piece : split(name, '/'))
        path /= piece;
    std::error_code ec;
    // A link without a target, or a path whose status cannot be read, counts as absent.
    if (!fs::exists(path, ec)) return std::nullopt;
    return path;
}

std::optional<fs::path> Pack::model(std::string_view name) const { return find_any_case(dir, model_slot(name)); }

// Rebuilds a game name from each file: the folder gives the prefix and ".fpm" is added.
// "props/q.glb" becomes "root/balls/q.fpm". The order of `folders` is the order of the result.
std::vector<std::string> Pack::model_paths() const {
    struct Folder {
        const char* name;
        const char* prefix;
    };
    static constexpr Folder folders[] = {{"players", "teams/"}, {"props", "root/balls/"}, {"models", ""}};
    std::vector<std::string> names;
    for (const Folder& f : folders)
        for (const std::string& glb : glbs_under(dir / f.name)) {
            // A file the slot rule never leads to ("players/x.glb" without
            // a team folder, "models/teams/a/b.glb") replaces nothing.
            std::string name = f.prefix + glb + ".fpm";
            // Keeps a name if its slot is the file it came from. "players/keeper.glb" gives
            // "teams/keeper.fpm", whose slot is "models/teams/keeper.glb", so it is dropped.
            if (zvk_core::ascii_lower(model_slot(name)) == fmt::format("{}/{}.glb", f.name, glb))
                names.push_back(std::move(name));
        }
    return names;
}

std::string model_slot(std::string_view name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    // The last dot of the whole path is used, even one in a folder name: "teams/x.y/keeper" is cut
    // to "teams/x", has two pieces and goes to "models/teams/x.glb".
    const std::size_t dot = path.rfind('.');
    const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
    const std::vector<std::string> pieces = split(stem, '/');
    // The piece count must match exactly, so deeper paths fall through to "models". The fixed
    // folder names match in any case, while the remaining pieces keep the caller's letters.
    if (pieces.size() == 3 && detail::same_ignoring_ascii_case(pieces[0], "teams"))
        return fmt::format("players/{}/{}.glb", pieces[1], pieces[2]);
    if (pieces.size() == 3 && detail::same_ignoring_ascii_case(pieces[0], "root") &&
        detail::same_ignoring_ascii_case(pieces[1], "balls"))
        return fmt::format("props/{}.glb", pieces[2]);
    return fmt::format("models/{}.glb", stem);
}

std::vector<std::string> glbs_under(const fs::path& root) {
    std::vector<std::string> names;
    detail::walk(
        root,
        [&](const detail::WalkEntry& e) {
            if (!fs::is_directory(e.status) && detail::has_extension(e.path, "glb")) {
                // Removes the last extension alone, so "a.b.glb" is listed as "a.b".
                std::string name = detail::shown(fs::path(e.relative).replace_extension());
                std::replace(name.begin(), name.end(), '\\', '/');
                names.push_back(zvk_core::ascii_lower(name));
            }
            return true;
        },
        [](const fs::path&, std::error_code) { return true; });
    // Sorted after lowering, so the order follows the names returned and not the letter case on
    // disk.
    std::stable_sort(names.begin(), names.end());
    return names;
}

// Keeps the order `files_in` gives and does not sort again.
std::vector<fs::path> cli_files(const fs::path& dir) {
    std::vector<fs::path> scripts;
    for (fs::path& file : files_in(dir))
        if (detail::has_extension(file, "cli")) scripts.push_back(std::move(file));
    return scripts;
}

}  // namespace zvk_packs
