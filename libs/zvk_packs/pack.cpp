#include "zvk_packs/pack.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <sys/stat.h>

#include "zvk_core/text.hpp"
#include "zvk_packs/any_case.hpp"
#include "zvk_packs/read_text.hpp"
#include "zvk_packs/replace_file.hpp"
#include "zvk_packs/texts.hpp"

namespace zvk_packs {

namespace fs = std::filesystem;

namespace {

// A folder's identity, to tell when a link leads back up the walk.
struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> folder_id(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

struct Pending {
    fs::path dir;
    fs::path relative;
    std::vector<FolderId> way_down;  // the folders from the root to `dir`
};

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
    if (!manifest) return zvk_core::fail(detail::path_error(file, manifest.error().text()));
    return Pack{dir, std::move(*manifest)};
}

Result<Pack> Pack::create(const fs::path& dir, Manifest manifest) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir / "pack.ron", ec)))
        return zvk_core::fail(Error{fmt::format("{}: a pack is there already", detail::shown(dir))});
    if (auto ok = manifest.validate(); !ok) return zvk_core::fail(ok.error());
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
    fs::path path = dir;
    for (const std::string& piece : split(name, '/'))
        path /= piece;
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    return path;
}

std::optional<fs::path> Pack::model(std::string_view name) const { return find_any_case(dir, model_slot(name)); }

std::vector<std::string> Pack::model_paths() const {
    struct Folder {
        const char* name;
        const char* prefix;
    };
    static constexpr Folder folders[] = {{"players", "teams/"}, {"props", "root/balls/"}, {"models", ""}};
    std::vector<std::string> names;
    for (const Folder& f : folders)
        for (const std::string& glb : glbs_under(dir / f.name))
            names.push_back(f.prefix + glb + ".fpm");
    return names;
}

std::string model_slot(std::string_view name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t dot = path.rfind('.');
    const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
    const std::vector<std::string> pieces = split(stem, '/');
    if (pieces.size() == 3 && detail::same_ignoring_ascii_case(pieces[0], "teams"))
        return fmt::format("players/{}/{}.glb", pieces[1], pieces[2]);
    if (pieces.size() == 3 && detail::same_ignoring_ascii_case(pieces[0], "root") &&
        detail::same_ignoring_ascii_case(pieces[1], "balls"))
        return fmt::format("props/{}.glb", pieces[2]);
    return fmt::format("models/{}.glb", stem);
}

std::vector<std::string> glbs_under(const fs::path& root) {
    std::vector<std::string> names;
    const auto root_id = folder_id(root);
    if (!root_id) return names;
    std::vector<Pending> pending{{root, {}, {*root_id}}};
    while (!pending.empty()) {
        Pending folder = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        for (fs::directory_iterator it(folder.dir, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& entry = it->path();
            std::error_code kind;
            if (fs::is_directory(entry, kind)) {
                const auto id = folder_id(entry);
                if (!id || std::find(folder.way_down.begin(), folder.way_down.end(), *id) != folder.way_down.end())
                    continue;
                Pending next{entry, folder.relative / entry.filename(), folder.way_down};
                next.way_down.push_back(*id);
                pending.push_back(std::move(next));
            } else if (detail::has_extension(entry, "glb")) {
                std::string name = detail::shown((folder.relative / entry.filename()).replace_extension());
                std::replace(name.begin(), name.end(), '\\', '/');
                names.push_back(zvk_core::ascii_lower(name));
            }
        }
    }
    std::stable_sort(names.begin(), names.end());
    return names;
}

std::vector<fs::path> cli_files(const fs::path& dir) {
    std::vector<fs::path> scripts;
    for (fs::path& file : files_in(dir))
        if (detail::has_extension(file, "cli")) scripts.push_back(std::move(file));
    return scripts;
}

}  // namespace zvk_packs
