#pragma once
// The art table: the theme's pictures by name, loaded once from a folder.

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "gui/context.hpp"
#include "zvk_style/png.hpp"

namespace zvk_style::ornate {

// The names in loading order; each is read from the name followed by ".png".
extern const std::array<std::string_view, 45> art_names;

class Art {
public:
    // Never fails: a missing file is skipped, a file that does not decode
    // is skipped with a line on standard error.
    static Art load(gui::Context& context, const std::filesystem::path& folder);

    std::optional<gui::TextureHandle> get(std::string_view name) const;
    bool empty() const { return textures_.empty(); }
    std::size_t size() const { return textures_.size(); }

private:
    std::unordered_map<std::string_view, gui::TextureHandle> textures_{};
};

// The frame kind: the simple kind uses "corner_simple", the ornate one
// "corner".
struct FrameKind {
    bool simple = false;
};

bool has_frame(const Art& art, FrameKind kind);
std::string_view corner_name(FrameKind kind);

// The largest side a named picture keeps, given the GPU's largest side.
std::uint32_t largest_side(std::string_view name, std::uint32_t gpu_side);
// The picture box-averaged down so that neither side exceeds `side`;
// unchanged when it already fits.
Picture shrink_to(Picture picture, std::uint32_t side);

}  // namespace zvk_style::ornate
