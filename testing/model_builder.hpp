#pragma once
// Builders of assembled model values (what the model reader gives) for the
// renderer's tests: quads, old-flag and imported materials, skeletons.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"

namespace zvk_testing::models {

using RGBA = std::array<std::uint8_t, 4>;

// A quad in the plane z = `z`, corners (x0, y0) and (x1, y1), wound
// clockwise as seen from negative z; normals (0, 0, -1) when asked for;
// `colour` (red, green, blue, alpha) on every corner when given.
zvk_assets::model::Mesh quad(float x0, float y0, float x1, float y1, float z = 0, std::size_t material = 0,
                             bool normals = true, std::optional<RGBA> colour = std::nullopt, bool two_sided = false);

// An old model's material: blend code and layer as the flags word packs
// them; alpha-test bit, depth write, stage and repeats as given.
zvk_assets::model::Material old_material(std::string name, std::optional<std::string> texture, std::uint8_t blend = 1,
                                         std::uint8_t layer = 0, bool alpha_bit = false, bool depth_write = true,
                                         std::optional<zvk_assets::groper::Render> render = std::nullopt,
                                         bool repeat_u = false, bool repeat_v = false);

// An imported material carrying its own picture.
zvk_assets::model::Material imported_material(std::string name,
                                              std::shared_ptr<const zvk_assets::texture::Texture> image);

// A texture of one colour with its full mip chain.
zvk_assets::texture::Texture solid(std::string name, std::uint32_t width, std::uint32_t height,
                                   std::array<std::uint8_t, 4> rgba);

// An unskinned model at the identity, or a skinned one with `bones` bones.
zvk_assets::model::Model model(std::string name, std::vector<zvk_assets::model::Material> materials,
                               std::vector<zvk_assets::model::Mesh> meshes, std::optional<std::size_t> bones = {});

// A skinned quad on bone 7 of `bones` bones, untextured.
zvk_assets::model::Model skinned_quad(std::string name, std::size_t bones);

// A skeleton of `bones` bones in a chain, each 0.1 above its parent, named
// "bone0", "bone1"...
zvk_formats::skl::Skeleton chain(std::size_t bones);

// The game's row-major layout: a uniform scale, and a translation.
std::array<float, 16> scale(float s);
std::array<float, 16> translate(float x, float y, float z);

}  // namespace zvk_testing::models
