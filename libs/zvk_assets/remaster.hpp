#pragma once
// Texture replacement lists ("textures.txt" of packs and development
// folders): which PNG replaces which game-data names, laid over each other
// in order; and PNG pictures decoded into textures with full mip chains.
//
// Threads: a `Remastered` is built once, then only read; reads may run on
// any number of threads at once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"

namespace zvk_assets::remaster {

// A ready-to-show message, the file's path in front.
struct Error {
    std::string message;
    std::string text() const { return message; }
};

template <class T>
using Result = zvk_core::Result<T, Error>;

// PNGs whose decoding would need more memory than this are refused.
inline constexpr std::uint64_t png_memory_limit = 67108864;

class Remastered {
public:
    // One list with the lists it includes (to a depth of 8), each list
    // read once. Included lists must lie in the first list's folder or
    // below it.
    static Result<Remastered> read(const std::filesystem::path& path);
    // Several lists, each laid over the ones before it.
    static Result<Remastered> read_layers(std::span<const std::filesystem::path> paths);

    // Lays `other` over this: its names win, its new PNGs are appended.
    void layer(const Remastered& other);

    // The PNG for a game-data name, in any spelling the file system accepts.
    std::optional<std::filesystem::path> png(std::string_view name) const;

    // PNG paths in the order first named.
    const std::vector<std::filesystem::path>& pngs() const { return pngs_; }
    // Normalised game-data name -> PNG path.
    const std::unordered_map<std::string, std::filesystem::path>& textures() const { return textures_; }

    // Missing PNGs in list order, then names the game data lacks, sorted.
    std::vector<std::string> problems(const vfs::Vfs& vfs) const;

private:
    struct Walk;
    Result<void> read_list(const std::filesystem::path& path, int depth, Walk& walk);

    std::vector<std::filesystem::path> pngs_;
    std::unordered_map<std::string, std::filesystem::path> textures_;
};

// A texture from a PNG file: named by the path, with its full mip chain.
Result<texture::Texture> load_png(const std::filesystem::path& path);
// The same with level 0 alone, for callers that make the levels below only
// when they use them: a BC7 cache hit needs none.
Result<texture::Texture> load_png_level0(const std::filesystem::path& path);

// Writes width x height RGBA pixels (rows top first) as an 8-bit RGBA PNG
// at `path`, making its missing folders. The file is written under a
// temporary name beside it and renamed into place, so a cut-short write
// never leaves half a picture where a reader looks. Errors: "{path}: {reason}".
zvk_core::Result<void, std::string> save_png(const std::filesystem::path& path, std::uint32_t width,
                                             std::uint32_t height, std::span<const std::uint8_t> pixels);

// Level 0 and every half-size level below it down to 1 x 1. Each smaller
// pixel averages four larger ones weighted by alpha, so fully transparent
// pixels lend no colour.
std::vector<std::vector<std::uint8_t>> mip_chain(std::uint32_t width, std::uint32_t height,
                                                 std::vector<std::uint8_t> rgba);
// How many levels mip_chain makes for a picture of this size.
std::size_t mip_level_count(std::uint32_t width, std::uint32_t height);

}  // namespace zvk_assets::remaster
