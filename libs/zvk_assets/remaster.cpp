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

bool is_white(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

// Splits text at runs of Unicode white space, dropping empty parts.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    std::size_t start = std::string_view::npos;
    while (pos < text.size()) {
        const std::size_t at = pos;
        const bool white = is_white(zvk_core::decode_utf8(text, pos));
        if (white && start != std::string_view::npos) {
            out.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!white && start == std::string_view::npos) {
            start = at;
        }
    }
    if (start != std::string_view::npos) out.push_back(text.substr(start));
    return out;
}

std::string_view trim(std::string_view text) {
    const auto parts = words(text);
    if (parts.empty()) return {};
    const char* first = parts.front().data();
    const char* last = parts.back().data() + parts.back().size();
    return {first, static_cast<std::size_t>(last - first)};
}

Error error_at(const fs::path& path, std::string_view message) {
    return Error{fmt::format("{}: {}", path.string(), message)};
}

// One spelling per file, so that a list reached by two ways is known again.
std::string identity(const fs::path& path) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    return (ec ? path.lexically_normal() : real).string();
}

// Whether `path` (relative) stays inside `root` once its ".." are applied.
bool inside(const fs::path& root, const fs::path& path) {
    const fs::path rel = path.lexically_normal().lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

struct Remastered::Walk {
    fs::path root;                // the first list's folder
    std::set<std::string> done;   // lists read to the end with their includes
};

Result<Remastered> Remastered::read(const fs::path& path) {
    Remastered out;
    Walk walk;
    walk.root = path.parent_path().lexically_normal();
    if (walk.root.empty()) walk.root = ".";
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
    fs::path base = path.parent_path();
    if (base.empty()) base = ".";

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
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;

        const std::size_t equals = line.find('=');
        if (line.starts_with("include ") && equals == std::string_view::npos) {
            const fs::path include(std::string(trim(line.substr(8))));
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
        const fs::path png = base / std::string(trim(line.substr(0, equals)));
        const auto names = words(line.substr(equals + 1));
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
