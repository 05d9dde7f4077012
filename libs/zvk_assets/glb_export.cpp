/*
 * Builds the JSON document and the binary buffer of a glTF file from one model and joins them
 * through container. export_model first narrows the meshes to usable triangles, then writes
 * materials, primitives, bone nodes with their skin, and last the node that carries the mesh. The
 * order matters: primitives ask which materials really got a picture, and the skin counts on bones
 * being the first nodes. A Writer gathers bytes, views and accessors along the way and is put into
 * the document at the end. Bad numbers are replaced before they reach it, so the stored bounds and
 * the stored data agree.
 */
#include "zvk_assets/glb_export.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <fmt/format.h>

#include "zvk_assets/png_encode.hpp"
#include "zvk_assets/texture.hpp"

namespace zvk_assets::gltf_out {
namespace {

constexpr std::uint32_t float_type = 5126;
constexpr std::uint32_t array_buffer = 34962;

// The span points at the vector's own memory without a copy, so the vector must stay alive and
// unchanged while the span is in use.
template <typename T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& values) {
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T)};
}

float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Works per component: (NaN, 2, 3) becomes (0, 2, 3), so the good components survive.
model::Vec3 finite(const model::Vec3& v) { return {finite(v[0]), finite(v[1]), finite(v[2])}; }

// Unit length, (0, 0, 1) for what has no direction.
model::Vec3 unit(const model::Vec3& v) {
    const model::Vec3 f = finite(v);
    // The squares are summed in double because a large float such as 1e30 would overflow to
    // infinity when squared in single precision.
    const double length = std::sqrt(double{f[0]} * f[0] + double{f[1]} * f[1] + double{f[2]} * f[2]);
    if (!(length > 0) || !std::isfinite(length)) return {0, 0, 1};
    model::Vec3 out{};
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(f[c] / length);
    return out;
}

Json matrix_json(const std::array<float, 16>& m) {
    Json out = Json::array();
    for (float v : m) out.push_back(static_cast<double>(v));
    return out;
}

// In a 4 by 4 matrix the diagonal sits at elements 0, 5, 10 and 15, the multiples of 5. A NaN
// equals nothing, so a matrix holding one is not the identity and goes on to node_matrix.
bool is_identity(const std::array<float, 16>& m) {
    for (int i = 0; i < 16; ++i) {
        if (!(m[static_cast<std::size_t>(i)] == (i % 5 == 0 ? 1.0f : 0.0f))) return false;
    }
    return true;
}

// Inverse bind matrices in single precision with the bottom row glTF
// requires exactly; the identity where narrowing overflows.
std::array<float, 16> inverse_bind(const Matrix& world) {
    const Matrix inverse = invert(world);
    std::array<float, 16> out{};
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = static_cast<float>(inverse[static_cast<std::size_t>(i)]);
    // Column-major order puts the bottom row at elements 3, 7, 11 and 15. Setting it outright
    // removes rounding left over from the inversion.
    out[3] = out[7] = out[11] = 0;
    out[15] = 1;
    for (float v : out) {
        // node_matrix answers the identity for a non-finite element, so handing it the broken
        // matrix is enough.
        if (!std::isfinite(v)) return node_matrix(out);  // the identity
    }
    return out;
}

struct Kept {
    // Points into the model given to kept_meshes; that model must outlive the list.
    const model::Mesh* mesh;
    std::vector<std::uint32_t> indices;  // whole triangles naming vertices of the mesh
};

// Selects the meshes worth writing, in model order. The texture, morph and primitive steps all go
// by this list, so a mesh dropped here leaves no trace in the output or the report.
std::vector<Kept> kept_meshes(const model::Model& model) {
    std::vector<Kept> out;
    for (const auto& mesh : model.meshes) {
        if (mesh.child != 0 || mesh.positions.empty()) continue;
        const std::size_t n = mesh.positions.size();
        Kept k{&mesh, {}};
        // The bound leaves out one or two trailing indices that form no triangle: with 5 indices
        // only the first 3 are looked at.
        for (std::size_t i = 0; i + 3 <= mesh.indices.size(); i += 3) {
            const auto* t = &mesh.indices[i];
            // One bad index drops its whole triangle and leaves the others. With 4 vertices, 0 1
            // 2, 1 2 3, 0 1 9 keeps the first six indices.
            if (t[0] < n && t[1] < n && t[2] < n) k.indices.insert(k.indices.end(), t, t + 3);
        }
        // A mesh without a triangle left is skipped, since glTF allows no accessor with zero
        // elements.
        if (!k.indices.empty()) out.push_back(std::move(k));
    }
    return out;
}

// A borrowed view of the finest level, whether it comes from the material's own image or from a
// loaded texture. It owns no pixels.
struct Picture {
    const std::vector<std::uint8_t>* pixels;
    std::uint32_t width;
    std::uint32_t height;
};

}  // namespace

Export export_model(const vfs::Vfs& vfs, const model::Model& model) {
    Writer w;
    ExportReport report;
    const std::vector<Kept> kept = kept_meshes(model);
    // Null both for no skeleton and for one without bones, so the later tests of this pointer
    // cover the two cases alike.
    const model::Skeleton* skeleton =
        model.skeleton && !model.skeleton->skeleton.bones.empty() ? &model.skeleton->skeleton : nullptr;

    // Materials, one each, so that mesh material indices stay as they are.
    Json materials = Json::array();
    Json images = Json::array();
    Json textures = Json::array();
    // Set only once a picture has been encoded. The primitives read it to decide whether they need
    // texture coordinates.
    std::vector<bool> textured(model.materials.size(), false);
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        const model::Material& m = model.materials[i];
        // Owns the texture that picture may point into, so it has to live as long as picture does
        // within this round of the loop.
        std::optional<texture::Texture> loaded;
        std::optional<Picture> picture;
        // A material's own image takes precedence over its texture name. An image without levels
        // does not fall back to the name; the material then counts as untextured.
        if (m.image && !m.image->levels.empty()) {
            picture = Picture{&m.image->levels[0], m.image->width, m.image->height};
        } else if (!m.image && m.texture) {
            auto t = texture::load(vfs, *m.texture);
            if (t && !t->levels.empty()) {
                loaded = std::move(*t);
                picture = Picture{&loaded->levels[0], loaded->width, loaded->height};
            }
        }
        bool two_sided = false;
        // glTF keeps sidedness on the material while the model keeps it on the mesh, so one kept
        // two-sided mesh makes the material two-sided for all meshes sharing it.
        for (const Kept& k : kept) two_sided = two_sided || (k.mesh->material == i && k.mesh->two_sided);
        Json material{{"name", m.name},
                      {"pbrMetallicRoughness", {{"metallicFactor", 0.0}, {"roughnessFactor", 1.0}}},
                      {"doubleSided", two_sided}};
        if (picture) {
            // When encoding fails the material is still written, just without a picture, and is
            // reported below.
            if (auto png = png::encode_rgba(picture->width, picture->height, *picture->pixels)) {
                const std::size_t v = w.view(*png, std::nullopt);
                images.push_back(Json{{"name", m.name}, {"mimeType", "image/png"}, {"bufferView", v}});
                // images and textures grow together, so their last indices match. Sampler 0 is the
                // single one added near the end whenever there is an image.
                textures.push_back(Json{{"source", images.size() - 1}, {"sampler", 0}});
                material["pbrMetallicRoughness"]["baseColorTexture"] = Json{{"index", textures.size() - 1}};
                bool masked = false;
                // Alpha is every fourth byte, starting at 3. The scan stops at the first value
                // under 250: one pixel of 249 makes the material masked, while 250 still counts as
                // opaque.
                for (std::size_t p = 3; p < picture->pixels->size() && !masked; p += 4) {
                    masked = (*picture->pixels)[p] < 250;
                }
                if (masked) {
                    material["alphaMode"] = "MASK";
                    material["alphaCutoff"] = 0.5;
                }
                ++report.textures;
                textured[i] = true;
            }
        }
        // A material that names neither an image nor a texture was never meant to have a picture
        // and is not reported.
        if ((m.image || m.texture) && !textured[i]) report.untextured_materials.push_back(m.name);
        materials.push_back(std::move(material));
    }

    // The union over the kept meshes, sorted and without duplicates. glTF wants the same number of
    // morph targets on each primitive of a mesh, so all primitives share this list.
    std::set<std::uint16_t> channel_set;
    for (const Kept& k : kept) {
        for (const auto& [channel, deltas] : k.mesh->morphs) channel_set.insert(channel);
    }
    const std::vector<std::uint16_t> channels(channel_set.begin(), channel_set.end());
    report.morph_channels = channels.size();

    Json primitives = Json::array();
    bool skinned = false;
    for (const Kept& k : kept) {
        const model::Mesh& mesh = *k.mesh;
        const std::size_t n = mesh.positions.size();
        Json attributes = Json::object();
        std::vector<model::Vec3> positions(n);
        std::transform(mesh.positions.begin(), mesh.positions.end(), positions.begin(),
                       [](const model::Vec3& v) { return finite(v); });
        attributes["POSITION"] = w.vec3(positions, array_buffer);
        if (mesh.normals && mesh.normals->size() == n) {
            std::vector<model::Vec3> normals(n);
            std::transform(mesh.normals->begin(), mesh.normals->end(), normals.begin(), unit);
            attributes["NORMAL"] = w.vec3(normals, array_buffer);
        }
        // A material index past the end leaves the primitive without a material instead of
        // pointing at nothing.
        const bool has_material = mesh.material < model.materials.size();
        if (mesh.uvs.size() == n || (has_material && textured[mesh.material])) {
            // A textured material needs coordinates: zeros where the mesh has none.
            std::vector<float> uvs(n * 2, 0.0f);
            if (mesh.uvs.size() == n) {
                for (std::size_t i = 0; i < n; ++i) {
                    uvs[2 * i] = finite(mesh.uvs[i][0]);
                    uvs[2 * i + 1] = finite(mesh.uvs[i][1]);
                }
            }
            attributes["TEXCOORD_0"] = w.accessor(bytes_of(uvs), float_type, n, "VEC2", array_buffer, false, std::nullopt);
        }
        if (mesh.colors && mesh.colors->size() == n) {
            attributes["COLOR_0"] = w.accessor(bytes_of(*mesh.colors), 5121, n, "VEC4", array_buffer, true, std::nullopt);
        }
        // Each vertex follows a single bone at full weight, so the other three slots stay 0. A
        // bone number past the skeleton falls back to bone 0: with 3 bones, 7 becomes 0.
        if (skeleton && mesh.joints && mesh.joints->size() == n) {
            const std::size_t bones = skeleton->bones.size();
            std::vector<std::uint16_t> joints(n * 4, 0);
            std::vector<float> weights(n * 4, 0.0f);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint16_t bone = (*mesh.joints)[i];
                joints[4 * i] = bone < bones ? bone : 0;
                weights[4 * i] = 1.0f;
            }
            attributes["JOINTS_0"] = w.accessor(bytes_of(joints), 5123, n, "VEC4", array_buffer, false, std::nullopt);
            attributes["WEIGHTS_0"] = w.accessor(bytes_of(weights), float_type, n, "VEC4", array_buffer, false, std::nullopt);
            skinned = true;
        }
        Json primitive{{"attributes", std::move(attributes)},
                       {"indices", w.accessor(bytes_of(k.indices), 5125, k.indices.size(), "SCALAR", 34963, false,
                                              std::nullopt)},
                       {"mode", 4}};
        if (has_material) primitive["material"] = mesh.material;
        if (!channels.empty()) {
            Json targets = Json::array();
            // Targets follow the order of channels, which is also the order of the weights and
            // names below. A mesh lacking a channel gets a target of zeros to keep the count
            // equal.
            for (std::uint16_t channel : channels) {
                std::vector<model::Vec3> offsets(n, model::Vec3{});
                if (auto found = mesh.morphs.find(channel); found != mesh.morphs.end()) {
                    for (const auto& d : found->second) {
                        // Deltas for vertices the mesh lacks are ignored; when a vertex occurs
                        // twice, the later delta wins.
                        if (d.vertex < n) offsets[d.vertex] = finite(d.delta);
                    }
                }
                targets.push_back(Json{{"POSITION", w.vec3(offsets, array_buffer)}});
            }
            primitive["targets"] = std::move(targets);
        }
        primitives.push_back(std::move(primitive));
        ++report.meshes;
        report.vertices += n;
    }

    // Stays null when there is no primitive, which later leaves out both the mesh and the
    // reference to it.
    Json mesh;
    if (!primitives.empty()) {
        mesh = Json{{"name", model.name}, {"primitives", std::move(primitives)}};
        if (!channels.empty()) {
            Json weights = Json::array();
            Json names = Json::array();
            for (std::uint16_t channel : channels) {
                weights.push_back(0.0);
                names.push_back(fmt::format("morph{:02}", channel));
            }
            mesh["weights"] = std::move(weights);
            mesh["extras"] = Json{{"targetNames", std::move(names)}};
        }
    }

    Json nodes = Json::array();
    Json scene_nodes = Json::array();
    Json skin;
    if (skeleton) {
        const auto& bones = skeleton->bones;
        std::vector<std::size_t> roots;
        // Bones are added first and in order, so node i is bone i. Child lists, roots and skin
        // joints all use bone numbers as node numbers on that basis.
        for (std::size_t i = 0; i < bones.size(); ++i) {
            if (!bones[i].parent) roots.push_back(i);
            Json node{{"name", bones[i].name}, {"matrix", matrix_json(node_matrix(bones[i].local))}};
            Json children = Json::array();
            for (std::size_t c = 0; c < bones.size(); ++c) {
                // A bone without a parent holds an empty optional, which compares unequal to every
                // index.
                if (bones[c].parent == i) children.push_back(c);
            }
            if (!children.empty()) node["children"] = std::move(children);
            nodes.push_back(std::move(node));
        }
        std::vector<float> inverse(bones.size() * 16);
        for (std::size_t i = 0; i < bones.size(); ++i) {
            Matrix world{};
            // Starts as the identity, for a bone that has no entry in worlds.
            for (int e = 0; e < 4; ++e) world[static_cast<std::size_t>(5 * e)] = 1;
            if (i < skeleton->worlds.size()) world = skeleton->worlds[i];
            const auto m = inverse_bind(world);
            std::copy(m.begin(), m.end(), inverse.begin() + static_cast<std::ptrdiff_t>(16 * i));
        }
        Json joints = Json::array();
        for (std::size_t i = 0; i < bones.size(); ++i) joints.push_back(i);
        std::size_t top = roots.empty() ? 0 : roots[0];
        if (roots.size() > 1) {
            // One root for the skin: glTF names a single common ancestor.
            top = nodes.size();
            nodes.push_back(Json{{"name", "skeleton"}, {"children", roots}});
            scene_nodes.push_back(top);
        } else {
            for (std::size_t r : roots) scene_nodes.push_back(r);
        }
        skin = Json{{"name", "skeleton"},
                    {"joints", std::move(joints)},
                    {"inverseBindMatrices",
                     w.accessor(bytes_of(inverse), float_type, bones.size(), "MAT4", std::nullopt, false, std::nullopt)},
                    {"skeleton", top}};
        report.joints = bones.size();
    }

    Json model_node{{"name", model.name}};
    if (!mesh.is_null()) model_node["mesh"] = 0;
    if (skinned && skeleton) model_node["skin"] = 0;
    // The model's own transform is written only when there is no skeleton.
    if (!skeleton && !is_identity(model.transform)) model_node["matrix"] = matrix_json(node_matrix(model.transform));
    scene_nodes.push_back(nodes.size());
    nodes.push_back(std::move(model_node));

    Json doc{{"asset", {{"version", "2.0"}, {"generator", "ZVK Remastered (zvk_assets::gltf_out)"}}},
             {"scene", 0},
             {"scenes", Json::array({Json{{"nodes", std::move(scene_nodes)}}})},
             {"nodes", std::move(nodes)}};
    // glTF forbids empty top-level arrays, so each of these keys appears only when it has content.
    if (!mesh.is_null()) doc["meshes"] = Json::array({std::move(mesh)});
    if (!materials.empty()) doc["materials"] = std::move(materials);
    if (!w.accessors.empty()) doc["accessors"] = w.accessors;
    if (!w.views.empty()) doc["bufferViews"] = w.views;
    // The length before padding; container adds the zeros after it.
    if (!w.buffer.empty()) doc["buffers"] = Json::array({Json{{"byteLength", w.buffer.size()}}});
    if (!images.empty()) {
        doc["images"] = std::move(images);
        doc["textures"] = std::move(textures);
        doc["samplers"] = Json::array(
            {Json{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}});
    }
    if (!skin.is_null()) doc["skins"] = Json::array({std::move(skin)});

    // Names that are not UTF-8 cannot be JSON text: their bad bytes become U+FFFD.
    const std::string json = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    return Export{container(json, w.buffer), std::move(report)};
}

}  // namespace zvk_assets::gltf_out
