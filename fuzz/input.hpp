#pragma once
// What the targets share: the fuzz input as bytes or text, cut in two for
// targets that read a pair of files, and one scratch folder per process for
// the readers that take a path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zvk_fuzz {

using Bytes = std::span<const std::uint8_t>;

inline std::string_view text_of(Bytes b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// A little-endian u32 length, that many bytes, then the rest; a length past
// the end takes everything. Seeds are made with `join` in seeds.hpp.
inline std::pair<Bytes, Bytes> split(Bytes b) {
    if (b.size() < 4) return {b.subspan(b.size()), b.subspan(b.size())};
    const std::uint32_t n = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    const Bytes rest = b.subspan(4);
    const std::size_t first = n < rest.size() ? n : rest.size();
    return {rest.first(first), rest.subspan(first)};
}

// The process's scratch folder, emptied for every input and removed at exit,
// so that no input leaves files behind. Never destroyed, so that the exit
// handler still sees it.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path* const dir = [] {
        auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("zvk-fuzz-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return d;
    }();
    return *dir;
}

inline const std::filesystem::path& fresh_scratch() {
    const auto& dir = scratch();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
    return dir;
}

inline std::filesystem::path put(const std::filesystem::path& path, Bytes bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A folder made from the input: entries of a name and its bytes, each cut
// with `split`, at most 64 of them. A name that ends in "/" makes a folder;
// names keep only letters, digits, ".", "_", "-" and "/", and lose every
// ".." and leading "/", so that nothing lands outside `dir`.
inline void put_folder(const std::filesystem::path& dir, Bytes b) {
    std::filesystem::create_directories(dir);
    for (int n = 0; n < 64 && !b.empty(); ++n) {
        auto [name_bytes, rest] = split(b);
        auto [content, next] = split(rest);
        b = next;
        std::string name;
        for (const char c : text_of(name_bytes)) {
            const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                              c == '_' || c == '-' || c == '/';
            if (kept) name.push_back(c);
        }
        for (std::size_t at; (at = name.find("..")) != std::string::npos;) name.erase(at, 2);
        while (name.starts_with('/')) name.erase(0, 1);
        if (name.empty() || name.size() > 200) continue;
        std::error_code ec;
        if (name.ends_with('/')) {
            std::filesystem::create_directories(dir / name, ec);
            continue;
        }
        // A file an earlier entry made may stand where this one needs a folder.
        std::filesystem::create_directories((dir / name).parent_path(), ec);
        if (ec || std::filesystem::is_directory(dir / name, ec)) continue;
        put(dir / name, content);
    }
}

// A pack folder made from the input by `put_folder`, with a manifest of its
// own where the input wrote none, so that most inputs open as a pack and
// reach what lies behind the manifest.
inline void put_pack(const std::filesystem::path& dir, Bytes b) {
    put_folder(dir, b);
    std::error_code ec;
    if (std::filesystem::exists(dir / "pack.ron", ec) || ec) return;
    constexpr std::string_view manifest = "Pack(id: \"fuzz.pack\", name: \"Fuzz\", version: \"1.0.0\")";
    put(dir / "pack.ron", {reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()});
}

// The files under `dir` at any depth whose name ends with `suffix`, sorted,
// at most `most` of them.
inline std::vector<std::filesystem::path> files_ending(const std::filesystem::path& dir, std::string_view suffix,
                                                       std::size_t most) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().filename().string().ends_with(suffix)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    if (out.size() > most) out.resize(most);
    return out;
}

}  // namespace zvk_fuzz
