#pragma once
// Which texture bank, render stage and render values a short texture name
// means for the file that asks, and loading a bank into RGBA mip levels.
//
// Every lookup takes a context, the game-data name of the asking file: among
// namesakes, the one whose folder shares the most leading path components
// with the context wins, the earliest among equals.
//
// Threads: build once, after every overlay is laid; afterwards any number of
// threads may look up at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zvk_assets/groper.hpp"
#include "zvk_assets/vfs.hpp"

namespace zvk_assets::texture {

// One render-stage block that names a texture.
struct Material {
    std::string gro;      // the .gro file, as the file system lists it
    std::string texture;  // of the block's first map line, as written
    std::optional<groper::Stage> stage;
    bool operator==(const Material&) const = default;
};

// A material's stage with, per frame, the bank that holds it.
struct StageBanks {
    groper::Stage stage;
    std::vector<std::optional<std::string>> banks;
};

struct TextureIndex {
    // Keys are ASCII lower case.
    std::unordered_map<std::string, std::vector<std::string>> banks;  // stem -> bank names, listing order
    std::unordered_map<std::string, std::vector<Material>> materials;  // block name -> entries, reading order
    std::unordered_map<std::string, std::vector<std::optional<groper::Render>>> renders;  // parallel to materials

    // Never fails: unreadable or malformed files are left out.
    static TextureIndex build(const vfs::Vfs& vfs);

    // The bank for a texture name, following materials to their textures.
    std::optional<std::string> find(std::string_view name, std::string_view context) const;
    // Position of the nearest entry in the name's materials list.
    std::optional<std::size_t> nearest(std::string_view name, std::string_view context) const;
    // That entry; null when there is none.
    const Material* material(std::string_view name, std::string_view context) const;
    std::optional<StageBanks> stage(std::string_view name, std::string_view context) const;
    // A render definition applies to files in its own folder or below, or
    // everywhere when its .gro lies at the top of the game data.
    std::optional<groper::Render> render(std::string_view name, std::string_view context) const;
};

// Leading path components that two names share, after file-system normalisation.
std::size_t shared_prefix(std::string_view a, std::string_view b);

struct Texture {
    std::string name;                               // as loaded by
    std::vector<std::vector<std::uint8_t>> levels;  // RGBA, level 0 first
    std::uint32_t width = 0;                        // of level 0
    std::uint32_t height = 0;
};

// The first image of a bank with its stored mip levels, none below 1 x 1.
vfs::Result<Texture> load(const vfs::Vfs& vfs, std::string_view name);

}  // namespace zvk_assets::texture
