#include "zvk_assets/remaster.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"

namespace zvk_assets::remaster {
namespace {

namespace fs = std::filesystem;

constexpr int deepest_include = 8;
// Far more than any real list; it bounds what a stray include can cost.
constexpr std::uint64_t largest_list = 16 << 20;

using zvk_core::split_white_space;
using zvk_core::trim_white_space;

Error error_at(const fs::path& path, std::string_view message) {
    return Error{fmt::format("{}: {}", path.string(), message)};
}

// One spelling per file, so that a list reached by two ways is known again.
std::string identity(const fs::path& path) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    return (ec ? path.lexically_normal() : real).string();
}

// The pack a list lies in: the nearest folder at or above `folder` that
// holds a pack manifest. Empty outside any pack.
fs::path pack_folder(const fs::path& folder) {
    for (fs::path at = folder;; at = at.parent_path()) {
        const fs::path here = at.empty() ? fs::path(".") : at;
        std::error_code ec;
        if (fs::is_regular_file(here / "pack.ron", ec)) return here;
        if (at.empty() || at == at.parent_path()) return {};
    }
}

// Whether `path` (relative) stays inside `root` once its ".." are applied.
bool inside(const fs::path& root, const fs::path& path) {
    const fs::path rel = path.lexically_normal().lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

struct Remastered::Walk {
    fs::path root;                // what includes may not leave: the pack, else the first list's folder
    std::set<std::string> done;   // lists read to the end with their includes
};

Result<Remastered> Remastered::read(const fs::path& path) {
    Remastered out;
    Walk walk;
    fs::path first = path.parent_path().lexically_normal();
    if (first.empty()) first = ".";
    walk.root = pack_folder(first);
    if (walk.root.empty()) walk.root = first;
    if (auto done = out.read_list(path, 0, walk); !done) return zvk_core::fail(done.error());
    return out;
}

Result<Remastered> Remastered::read_layers(std::span<const fs::path> paths) {
    Remastered out;
    for (const fs::path& path : paths) {
        auto list = read(path);
        if (!list) return zvk_core::fail(list.error());
        out.layer(*list);
    }
    return out;
}

Result<void> Remastered::read_list(const fs::path& path, int depth, Walk& walk) {
    if (depth > deepest_include) return zvk_core::fail(error_at(path, "lists included too deep"));
    const auto bytes = zvk_core::read_regular_file(path, largest_list);
    if (!bytes) return zvk_core::fail(error_at(path, bytes.error().text()));
    const std::string text(bytes->begin(), bytes->end());
    if (zvk_core::utf8_lossy(*bytes) != text) {
        return zvk_core::fail(error_at(path, "stream did not contain valid UTF-8"));
    }
    // A bare name's folder is the empty one, so its names stay bare.
    fs::path base = path.parent_path();
    if (base.empty() && !path.has_filename()) base = ".";

    std::vector<fs::path> includes;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim_white_space(line.substr(0, line.find('#')));
        if (line.empty()) continue;

        const std::size_t equals = line.find('=');
        if (line.starts_with("include ") && equals == std::string_view::npos) {
            const fs::path include(std::string(trim_white_space(line.substr(8))));
            if (include.has_root_path() || !inside(walk.root, base / include)) {
                return zvk_core::fail(error_at(path, fmt::format("line {}: include {} leaves the folder {}", number,
                                                                 include.string(), walk.root.string())));
            }
            includes.push_back(base / include);
            continue;
        }
        if (equals == std::string_view::npos) {
            return zvk_core::fail(error_at(path, fmt::format("line {}: no `=`", number)));
        }
        const fs::path png = base / std::string(trim_white_space(line.substr(0, equals)));
        const auto names = split_white_space(line.substr(equals + 1));
        if (names.empty()) {
            return zvk_core::fail(error_at(path, fmt::format("line {}: no textures after `=`", number)));
        }
        for (std::string_view name : names) {
            auto [it, added] = textures_.emplace(vfs::normalize(name), png);
            if (!added) {
                return zvk_core::fail(error_at(
                    path, fmt::format("line {}: {} is replaced by {} already", number, name, it->second.string())));
            }
        }
        if (std::find(pngs_.begin(), pngs_.end(), png) == pngs_.end()) pngs_.push_back(png);
    }
    // A list met again is not read again; one still open on the way here
    // is, so that a loop ends at the depth limit.
    for (const fs::path& include : includes) {
        if (walk.done.count(identity(include))) continue;
        if (auto done = read_list(include, depth + 1, walk); !done) return done;
    }
    walk.done.insert(identity(path));
    return {};
}

void Remastered::layer(const Remastered& other) {
    for (const auto& [name, png] : other.textures_) textures_.insert_or_assign(name, png);
    for (const fs::path& png : other.pngs_) {
        if (std::find(pngs_.begin(), pngs_.end(), png) == pngs_.end()) pngs_.push_back(png);
    }
}

std::optional<fs::path> Remastered::png(std::string_view name) const {
    const auto it = textures_.find(vfs::normalize(name));
    if (it == textures_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> Remastered::problems(const vfs::Vfs& vfs) const {
    std::vector<std::string> out;
    for (const fs::path& png : pngs_) {
        std::error_code ec;
        if (!fs::is_regular_file(png, ec)) out.push_back(fmt::format("{}: no such PNG", png.string()));
    }
    std::vector<std::string> missing;
    for (const auto& [name, png] : textures_) {
        if (!vfs.exists(name)) missing.push_back(name);
    }
    std::sort(missing.begin(), missing.end());
    for (const std::string& name : missing) out.push_back(fmt::format("{}: no such texture on the disc", name));
    return out;
}

}  // namespace zvk_assets::remaster
