/*
 * Assembles small model values in memory for renderer tests, without reading a file. The meshes
 * and materials made here go into model(), which takes them over and adds a transform and, on
 * request, a skeleton; skinned_quad() runs that whole path. Matrices are row-major with the
 * translation in elements 12 to 14, and chain() depends on that layout when it composes its bones.
 */
#include "testing/model_builder.hpp"

#include "zvk_formats/skl.hpp"

namespace zvk_testing::models {

zvk_assets::model::Mesh quad(float x0, float y0, float x1, float y1, float z, std::size_t material, bool normals,
                             std::optional<RGBA> colour, bool two_sided) {
    zvk_assets::model::Mesh mesh;
    mesh.positions = {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}};
    // The v coordinate runs against y: the corners at y0 get 1 and those at y1 get 0. The order
    // must match the positions above.
    mesh.uvs = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    // The two triangles share the diagonal from corner 0 to corner 2 and turn the same way, so
    // both face the same side.
    mesh.indices = {0, 1, 2, 0, 2, 3};
    if (normals) mesh.normals = std::vector<zvk_assets::model::Vec3>(4, {0, 0, -1});
    if (colour) mesh.colors = std::vector<RGBA>(4, *colour);
    mesh.material = material;
    mesh.two_sided = two_sided;
    return mesh;
}

zvk_assets::model::Material old_material(std::string name, std::optional<std::string> texture, std::uint8_t blend,
                                         std::uint8_t layer, bool alpha_bit, bool depth_write,
                                         std::optional<zvk_assets::groper::Render> render, bool repeat_u,
                                         bool repeat_v) {
    zvk_assets::model::Material out;
    out.name = std::move(name);
    out.texture = std::move(texture);
    out.flag16 = repeat_u;
    out.flag17 = repeat_v;
    out.flag18 = alpha_bit;
    out.flag19_clear = depth_write;
    // The blend code fills the high byte and the layer the low one: blend 1 with layer 2 gives
    // 0x0102.
    out.mode = static_cast<std::uint16_t>(blend << 8 | layer);
    out.old_flags = true;
    out.render = render;
    return out;
}

zvk_assets::model::Material imported_material(std::string name,
                                              std::shared_ptr<const zvk_assets::texture::Texture> image) {
    zvk_assets::model::Material out;
    out.name = std::move(name);
    out.image = std::move(image);
    return out;
}

zvk_assets::texture::Texture solid(std::string name, std::uint32_t width, std::uint32_t height,
                                   std::array<std::uint8_t, 4> rgba) {
    zvk_assets::texture::Texture t;
    t.name = std::move(name);
    t.width = width;
    t.height = height;
    // Halves both sides, holding a side at 1 once it gets there: 4x2 gives the levels 4x2, 2x1 and
    // 1x1. The exit test comes after the push so that the 1x1 level is stored too.
    for (std::uint32_t w = width, h = height;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        std::vector<std::uint8_t> level(std::size_t{w} * h * 4);
        for (std::size_t i = 0; i < level.size(); ++i) level[i] = rgba[i % 4];
        t.levels.push_back(std::move(level));
        if (w == 1 && h == 1) break;
    }
    return t;
}

zvk_assets::model::Model model(std::string name, std::vector<zvk_assets::model::Material> materials,
                               std::vector<zvk_assets::model::Mesh> meshes, std::optional<std::size_t> bones) {
    zvk_assets::model::Model m;
    m.name = std::move(name);
    m.materials = std::move(materials);
    m.meshes = std::move(meshes);
    m.transform = scale(1);
    if (bones) {
        zvk_assets::model::ModelSkeleton skeleton;
        skeleton.path = "test.skl";
        // Sets just the number of bones, which keep their default values; chain() is the builder
        // that fills in names, parents and matrices.
        skeleton.skeleton.bones.resize(*bones);
        m.skeleton = std::move(skeleton);
    }
    return m;
}

std::array<float, 16> scale(float s) { return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}; }

std::array<float, 16> translate(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

zvk_assets::model::Model skinned_quad(std::string name, std::size_t bones) {
    auto mesh = quad(-1, -1, 1, 1);
    // One joint index per corner; index 7 names an existing bone when `bones` is at least 8.
    mesh.joints = std::vector<std::uint16_t>(mesh.positions.size(), 7);
    return model(std::move(name), {old_material("m", std::nullopt)}, {mesh}, bones);
}

zvk_formats::skl::Skeleton chain(std::size_t bones) {
    zvk_formats::skl::Skeleton s;
    for (std::size_t i = 0; i < bones; ++i) {
        zvk_formats::skl::Bone b;
        b.name = "bone" + std::to_string(i);
        if (i > 0) b.parent = i - 1;
        b.local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, i > 0 ? 0.1f : 0.0f, 0, 1};
        s.bones.push_back(b);
        s.worlds.push_back(zvk_formats::skl::widen(b.local));
    }
    // The worlds start as copies of the local matrices. Going upwards, the parent's world is final
    // before its child uses it, so bone 3 ends up at y = 0.3; the root keeps its local matrix.
    for (std::size_t i = 1; i < bones; ++i) s.worlds[i] = zvk_formats::skl::matmul(s.worlds[i], s.worlds[i - 1]);
    return s;
}

}  // namespace zvk_testing::models
