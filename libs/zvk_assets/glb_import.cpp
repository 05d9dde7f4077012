/*
 * Imports GLB files in two ways. load matches the joints of the first skin to the bones of a
 * skeleton by name and leaves vertices in mesh space; load_scenery walks the node tree and bakes
 * each node's world matrix into the vertices. Both open the file with open_glb, read materials
 * first because these decide which primitives are skipped, then call read_primitive and, after it,
 * read_indices. What was dropped or unmatched is gathered in the import's GlbReport, while broken
 * accessors end the import with an error.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "zvk_assets/glb.hpp"
#include "zvk_assets/glb_open.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_core/unicode_case.hpp"
#include "zvk_core/utf8_decode.hpp"

namespace zvk_assets::glb {

namespace {

// A vertex takes 12 bytes of a file at the least and an index one; 16 per
// byte leaves room for fair instancing.
constexpr std::uint64_t kSceneryElementsPerByte = 16;

}  // namespace

vfs::Result<Glb> open_glb(std::string_view path) {
    const std::filesystem::path file{std::string(path)};
    auto bytes = zvk_core::read_file(file);
    if (!bytes) return zvk_core::fail(vfs::Error::from_io(file, bytes.error()));
    auto glb = parse_glb(path, *bytes);
    if (!glb) return glb;
    // Compressed or quantised data read as plain accessors would import as
    // zeros or unscaled numbers; no extension is read here.
    for (const Json& name : list(at(glb->json, "extensionsRequired"))) {
        // The first name found ends the import; entries that are not strings are passed over.
        if (name.is_string()) {
            return zvk_core::fail(bad(path, fmt::format("extension {} is required and not supported",
                                                        name.get_ref<const std::string&>())));
        }
    }
    return glb;
}

std::string name_lower(std::string_view text) { return zvk_core::unicode_lower(text); }

// Keys are lowercased, so lookups must go through name_lower as well. When two bones share a
// lowercased name, the later index wins.
std::map<std::string, std::size_t> bone_map(const zvk_formats::skl::Skeleton& skeleton) {
    std::map<std::string, std::size_t> bones;
    for (std::size_t i = 0; i < skeleton.bones.size(); ++i) bones[name_lower(skeleton.bones[i].name)] = i;
    return bones;
}

// A missing or non-string value reads as an empty name, not as an error.
std::string text_of(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// Lets callers loop without a type check. The result refers to the argument or to one static empty
// array, so the argument must outlive the loop.
const Json& list(const Json& value) {
    static const Json empty = Json::array();
    return value.is_array() ? value : empty;
}

namespace {

// Huge node transforms can still overflow: what the renderer gets is finite.
float to_float(double v) {
    // Infinity and NaN become 0, while a finite value beyond the float range is clamped to its
    // end. The test comes first because clamping would turn infinity into the largest float and
    // let NaN through.
    if (!std::isfinite(v)) return 0.0f;
    return static_cast<float>(std::clamp(v, double(-std::numeric_limits<float>::max()),
                                         double(std::numeric_limits<float>::max())));
}

// Converting an out-of-range double to an integer is undefined, so the ends are handled before the
// cast. -1 and NaN give 0, 2.7 gives 2, and 5e9 gives 4294967295.
std::uint32_t saturate_u32(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

std::uint64_t saturate_u64(double v) {
    if (!(v > 0)) return 0;
    // As a double this literal is 2^64, so whatever passes the test fits in 64 bits.
    if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// An incomplete group at the end is dropped: 7 numbers make 2 triples.
std::vector<model::Vec3> triples(const std::vector<double>& v) {
    std::vector<model::Vec3> out(v.size() / 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = {float(v[3 * i]), float(v[3 * i + 1]), float(v[3 * i + 2])};
    }
    return out;
}

// An odd number at the end is dropped, as in triples.
std::vector<std::array<float, 2>> pairs(const std::vector<double>& v) {
    std::vector<std::array<float, 2>> out(v.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {float(v[2 * i]), float(v[2 * i + 1])};
    return out;
}

// Strips and fans as triangle lists, in the format's own corner order.
std::vector<std::uint32_t> as_triangles(std::vector<std::uint32_t> indices, std::uint64_t mode) {
    // Mode 4 is already a triangle list and passes through; a strip or fan needs three indices for
    // its first triangle. The test also keeps size() - 2 below from wrapping.
    if (mode == 4 || indices.size() < 3) return mode == 4 ? indices : std::vector<std::uint32_t>{};
    std::vector<std::uint32_t> out;
    out.reserve((indices.size() - 2) * 3);
    for (std::size_t i = 0; i + 2 < indices.size(); ++i) {
        if (mode == 5) {
            // Neighbouring triangles of a strip wind in opposite directions, so odd ones swap
            // their last two corners to keep the same face in front. Indices 0 1 2 3 give 0 1 2
            // and 1 3 2.
            const bool odd = i % 2 == 1;
            out.insert(out.end(), {indices[i], indices[i + (odd ? 2 : 1)], indices[i + (odd ? 1 : 2)]});
        } else {
            // The shared corner of a fan comes last: 0 1 2 3 gives 1 2 0 and 2 3 0.
            out.insert(out.end(), {indices[i + 1], indices[i + 2], indices[0]});
        }
    }
    return out;
}

// Carries a primitive from read_primitive to read_indices. The prim pointer refers to the caller's
// JSON and owns nothing, so the document must stay alive and unmoved until the indices are read.
struct Primitive {
    model::Mesh mesh;
    std::size_t vertices = 0;
    std::uint64_t mode = 4;
    const Json* prim = nullptr;
};

// What the two imports share of a primitive: mode, positions under `world`,
// normals and texture coordinates; the indices come later (`read_indices`),
// after the model import's skinning. None for a dropped primitive.
vfs::Result<std::optional<Primitive>> read_primitive(const Glb& glb, const Json& prim, std::size_t mesh_index,
                                                     std::size_t prim_index, const Matrix* world, GlbReport& report) {
    // An absent mode means triangles in glTF.
    const std::uint64_t mode = unsigned_of(at(prim, "mode")).value_or(4);
    if (mode < 4 || mode > 6) {
        // An unsupported mode costs just this primitive and is reported; a missing POSITION below
        // fails the whole import.
        report.dropped_primitives.push_back(fmt::format("mesh {} primitive {} mode {}", mesh_index, prim_index, mode));
        return std::optional<Primitive>{};
    }
    const Json& attributes = at(prim, "attributes");
    const auto position = unsigned_of(at(attributes, "POSITION"));
    if (!position) return zvk_core::fail(bad(glb.path, "primitive without POSITION"));
    auto positions = glb.accessor(*position);
    if (!positions) return zvk_core::fail(positions.error());
    Primitive out;
    const std::size_t n = positions->values.size() / 3;
    out.vertices = n;
    const auto& p = positions->values;
    out.mesh.positions.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = p[3 * i], y = p[3 * i + 1], z = p[3 * i + 2];
        // Matrices are column-major, with the translation in elements 12 to 14. The products are
        // computed in double and go through to_float because large transforms can leave the float
        // range.
        if (world) {
            const Matrix& m = *world;
            out.mesh.positions[i] = {to_float(m[0] * x + m[4] * y + m[8] * z + m[12]),
                                     to_float(m[1] * x + m[5] * y + m[9] * z + m[13]),
                                     to_float(m[2] * x + m[6] * y + m[10] * z + m[14])};
        } else {
            out.mesh.positions[i] = {float(x), float(y), float(z)};
        }
    }
    if (const auto normal = unsigned_of(at(attributes, "NORMAL"))) {
        auto normals = glb.accessor(*normal);
        if (!normals) return zvk_core::fail(normals.error());
        if (world) {
            const Matrix& m = *world;
            const auto& v = normals->values;
            std::vector<model::Vec3> out_normals(v.size() / 3);
            for (std::size_t i = 0; i < out_normals.size(); ++i) {
                const double x = v[3 * i], y = v[3 * i + 1], z = v[3 * i + 2];
                const double a = m[0] * x + m[4] * y + m[8] * z;
                const double b = m[1] * x + m[5] * y + m[9] * z;
                const double c = m[2] * x + m[6] * y + m[10] * z;
                // Normals take the 3x3 part without the translation and are scaled back to length
                // 1. The floor keeps a zero normal from dividing by zero; it simply stays zero.
                const double len = std::max(std::sqrt(a * a + b * b + c * c), 1e-12);
                out_normals[i] = {to_float(a / len), to_float(b / len), to_float(c / len)};
            }
            out.mesh.normals = std::move(out_normals);
        } else {
            out.mesh.normals = triples(normals->values);
        }
    }
    if (const auto uv = unsigned_of(at(attributes, "TEXCOORD_0"))) {
        auto uvs = glb.accessor(*uv);
        if (!uvs) return zvk_core::fail(uvs.error());
        out.mesh.uvs = pairs(uvs->values);
    } else {
        // Without texture coordinates each vertex gets (0, 0), which keeps uvs as long as
        // positions.
        out.mesh.uvs.assign(n, {0.0f, 0.0f});
    }
    out.mode = mode;
    out.prim = &prim;
    const auto material = unsigned_of(at(prim, "material"));
    // The largest size_t stands for "no material". The comparison matters where size_t is narrower
    // than 64 bits, since the cast would otherwise cut the index to a different one.
    out.mesh.material = material && *material <= std::numeric_limits<std::size_t>::max()
                            ? static_cast<std::size_t>(*material)
                            : std::numeric_limits<std::size_t>::max();
    return std::optional<Primitive>{std::move(out)};
}

// The primitive's triangles: its "indices", or its vertices in order.
vfs::Result<void> read_indices(const Glb& glb, Primitive& primitive) {
    std::vector<std::uint32_t> indices;
    // Needs prim, vertices and mode as read_primitive left them.
    if (const auto index = unsigned_of(at(*primitive.prim, "indices"))) {
        auto values = glb.accessor(*index);
        if (!values) return zvk_core::fail(values.error());
        indices.reserve(values->values.size());
        // Accessor values arrive as doubles, whatever their stored type.
        for (const double v : values->values) indices.push_back(saturate_u32(v));
    } else {
        // Without indices the vertices are used in order, 0 to vertices - 1.
        indices.resize(primitive.vertices);
        for (std::size_t i = 0; i < primitive.vertices; ++i) indices[i] = static_cast<std::uint32_t>(i);
    }
    // From here on the indices are a triangle list, whatever the mode was.
    primitive.mesh.indices = as_triangles(std::move(indices), primitive.mode);
    return {};
}

// Computes a times b, column-major, so b is applied to a point first. The output is written while
// the inputs are still being read and must not be one of them.
void multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    }
}

// The node's array when it has at least `n` entries, else `fallback`.
std::array<double, 4> numbers(const Json& value, std::size_t n, std::array<double, 4> fallback) {
    // An array that is too short is ignored as a whole: a rotation with three entries yields the
    // full fallback. Extra entries are not read.
    if (!value.is_array() || value.size() < n) return fallback;
    // A non-numeric entry becomes 0, not its fallback value.
    for (std::size_t i = 0; i < n; ++i) fallback[i] = value[i].is_number() ? value[i].get<double>() : 0.0;
    return fallback;
}

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

// Accepts "morph", an optional plus sign and decimal digits up to 65535, case-sensitively.
// "morph12" and "morph+12" both give 12; "morph", "morph1a" and "morph70000" give none.
std::optional<std::uint16_t> morph_channel(std::string_view name) {
    if (name.substr(0, 5) != "morph") return std::nullopt;
    std::string_view digits = name.substr(5);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint32_t(c - '0');
        // Checked after each digit, so value never grows past 655359 and cannot overflow, however
        // long the name is.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Node transforms are not applied here. The joint table is built before the meshes because the
// skinning of each primitive looks its joints up in it.
vfs::Result<Import> load(const vfs::Vfs& vfs, const texture::TextureIndex& textures, std::string_view path,
                         std::string_view skeleton, std::string_view model, bool embedded) {
    auto glb = open_glb(path);
    if (!glb) return zvk_core::fail(glb.error());
    auto skl_bytes = vfs.read(skeleton);
    if (!skl_bytes) return zvk_core::fail(skl_bytes.error());
    auto parsed = zvk_formats::skl::Skeleton::parse(skl_bytes->view());
    if (!parsed) {
        return zvk_core::fail(vfs::Error::from_format(std::filesystem::path(std::string(skeleton)), parsed.error()));
    }
    const auto bones = bone_map(*parsed);
    const Json& doc = glb->json;

    Import out;
    GlbReport& report = out.report;
    // Both lists run parallel to the document's materials and are indexed by a primitive's
    // material number.
    std::vector<bool> drawn;
    std::vector<bool> double_sided;
    for (const Json& m : list(at(doc, "materials"))) {
        model::Material material;
        material.name = text_of(at(m, "name"));
        material.texture = textures.find(material.name, model);
        // An embedded picture is kept alongside a texture found by name; either one is enough for
        // the material to count as drawn.
        if (embedded) {
            if (auto t = embedded_texture(*glb, m, material.name)) {
                report.embedded_pictures.push_back({material.name, t->width, t->height});
                material.image = std::move(t->texture);
            }
        }
        const bool is_drawn = material.texture.has_value() || material.image != nullptr;
        if (!is_drawn) report.untextured_materials.push_back(material.name);
        drawn.push_back(is_drawn);
        double_sided.push_back(at(m, "doubleSided").is_boolean() && at(m, "doubleSided").get<bool>());
        out.model.materials.push_back(std::move(material));
    }

    // Maps a position in the skin's joint list, which is what JOINTS_0 stores, to a bone index of
    // the skeleton.
    std::vector<std::uint16_t> joint_bones;
    for (const Json& entry : list(at(at(at(doc, "skins"), std::size_t{0}), "joints"))) {
        const auto node = unsigned_of(entry);
        if (!node) continue;
        const std::string name = text_of(at(at(at(doc, "nodes"), *node), "name"));
        const auto found = bones.find(name_lower(name));
        if (found == bones.end()) {
            // An unmatched joint still takes a slot, with bone 0, so the joints after it keep
            // their positions.
            joint_bones.push_back(0);
            report.unmatched_joints.push_back(name);
        } else {
            joint_bones.push_back(static_cast<std::uint16_t>(found->second));
        }
    }

    const Json& meshes = at(doc, "meshes");
    for (std::size_t m = 0; meshes.is_array() && m < meshes.size(); ++m) {
        std::vector<std::string> names;
        const Json& target_names = at(at(meshes[m], "extras"), "targetNames");
        if (target_names.is_array()) {
            for (const Json& name : target_names) names.push_back(text_of(name));
        }
        for (const std::string& name : names) {
            if (morph_channel(name)) continue;
            auto& list = report.unnamed_morph_targets;
            // The same target names often recur across meshes, so a name is listed once.
            if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
        }
        const Json& prims = at(meshes[m], "primitives");
        for (std::size_t p = 0; prims.is_array() && p < prims.size(); ++p) {
            const Json& prim = prims[p];
            const auto material = unsigned_of(at(prim, "material"));
            // Skips primitives whose material has no picture. One without a material, or with an
            // index past the list, is still imported, unlike in load_scenery.
            if (material && *material < drawn.size() && !drawn[*material]) continue;
            // A null matrix leaves positions and normals as stored.
            auto read = read_primitive(*glb, prim, m, p, nullptr, report);
            if (!read) return zvk_core::fail(read.error());
            if (!*read) continue;
            Primitive& primitive = **read;
            model::Mesh& mesh = primitive.mesh;
            const std::size_t n = primitive.vertices;
            const Json& attributes = at(prim, "attributes");
            const auto joints_at = unsigned_of(at(attributes, "JOINTS_0"));
            const auto weights_at = unsigned_of(at(attributes, "WEIGHTS_0"));
            // Weights mean nothing without joints, so both attributes and a non-empty joint table
            // are needed; otherwise mesh.joints is left as it was.
            if (joints_at && weights_at && !joint_bones.empty()) {
                auto joints = glb->accessor(*joints_at);
                if (!joints) return zvk_core::fail(joints.error());
                auto weights = glb->accessor(*weights_at);
                if (!weights) return zvk_core::fail(weights.error());
                const auto& J = joints->values;
                const auto& W = weights->values;
                std::vector<std::uint16_t> vertex_bones(n, 0);
                for (std::size_t v = 0; v < n; ++v) {
                    // Without four joints and four weights a vertex is not skinned.
                    if (4 * v + 3 >= J.size() || 4 * v + 3 >= W.size()) continue;
                    // A vertex follows one bone, that of its largest weight. Starting at -1 lets a
                    // weight of 0 be picked, and the strict comparison gives ties to the earlier
                    // joint: weights 0.5, 0.5, 0, 0 take the first.
                    double best = -1.0;
                    std::uint64_t j = 0;
                    for (int i = 0; i < 4; ++i) {
                        if (W[4 * v + i] > best) {
                            best = W[4 * v + i];
                            j = saturate_u64(J[4 * v + i]);
                        }
                    }
                    ++report.skinned_vertices;
                    const double sum = W[4 * v] + W[4 * v + 1] + W[4 * v + 2] + W[4 * v + 3];
                    // Counts vertices that lose noticeable influence by following one bone: a
                    // largest share of 0.6 is counted, 0.95 is not. The weights need not add up to
                    // 1, and the first test avoids dividing by zero.
                    if (sum > 0 && best / sum < 0.9) ++report.blended_vertices;
                    // A joint number past the table falls back to bone 0.
                    vertex_bones[v] = j < joint_bones.size() ? joint_bones[j] : 0;
                }
                mesh.joints = std::move(vertex_bones);
            }
            if (auto indexed = read_indices(*glb, primitive); !indexed) return zvk_core::fail(indexed.error());
            const Json& targets = at(prim, "targets");
            // Targets and names are paired by position, so the loop stops at the shorter of the
            // two lists.
            for (std::size_t k = 0; targets.is_array() && k < targets.size() && k < names.size(); ++k) {
                const auto channel = morph_channel(names[k]);
                const auto target = unsigned_of(at(targets[k], "POSITION"));
                // Targets that name no channel or move no positions are skipped before their data
                // is read.
                if (!channel || !target) continue;
                auto offsets = glb->accessor(*target);
                if (!offsets) return zvk_core::fail(offsets.error());
                std::vector<model::MorphDelta> deltas;
                const auto& o = offsets->values;
                for (std::size_t g = 0; g + 1 <= o.size() / 3; ++g) {
                    const double x = o[3 * g], y = o[3 * g + 1], z = o[3 * g + 2];
                    // Morphs are stored sparsely: a vertex is kept when at least one axis moves by
                    // more than 1e-7, together with its index.
                    if (std::abs(x) > 1e-7 || std::abs(y) > 1e-7 || std::abs(z) > 1e-7) {
                        deltas.push_back({static_cast<std::uint32_t>(g), {float(x), float(y), float(z)}});
                    }
                }
                if (deltas.empty()) continue;
                ++report.morph_targets;
                // When two names give the same channel, such as "morph1" and "morph+1", the later
                // target replaces the earlier one.
                mesh.morphs[*channel] = std::move(deltas);
            }
            mesh.two_sided = material && *material < double_sided.size() && double_sided[*material];
            out.model.meshes.push_back(std::move(mesh));
        }
    }
    out.model.name = glb->path;
    // The skeleton is moved out last; bone_map made its own copies of the names and is not
    // affected. A model without joints gets no skeleton.
    if (!joint_bones.empty()) out.model.skeleton = model::ModelSkeleton{std::string(skeleton), std::move(*parsed)};
    out.model.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return out;
}

// A "matrix" of 16 entries takes precedence; otherwise translation, rotation and scale are
// combined so that scale acts first and translation last. Absent parts default to no change.
Matrix node_matrix(const Json& node) {
    const Json& matrix = at(node, "matrix");
    if (matrix.is_array() && matrix.size() == 16) {
        Matrix m{};
        for (std::size_t i = 0; i < 16; ++i) m[i] = matrix[i].is_number() ? matrix[i].get<double>() : 0.0;
        return m;
    }
    const auto t = numbers(at(node, "translation"), 3, {0, 0, 0, 0});
    const auto r = numbers(at(node, "rotation"), 4, {0, 0, 0, 1});
    const auto s = numbers(at(node, "scale"), 3, {1, 1, 1, 0});
    // Normalising keeps a rotation that is not of unit length from scaling the node. With the
    // floor, an all-zero rotation divides to zeros, and the terms below then reduce to no
    // rotation.
    const double len = std::max(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]), 1e-12);
    const double x = r[0] / len, y = r[1] / len, z = r[2] / len, w = r[3] / len;
    // Written column by column, each scale multiplying its own column. For the rotation (0, 0,
    // 0.7071, 0.7071) and scale 1 the first column is about (0, 1, 0): a quarter turn about z.
    return Matrix{s[0] * (1 - 2 * (y * y + z * z)), s[0] * 2 * (x * y + w * z), s[0] * 2 * (x * z - w * y), 0,
                  s[1] * 2 * (x * y - w * z), s[1] * (1 - 2 * (x * x + z * z)), s[1] * 2 * (y * z + w * x), 0,
                  s[2] * 2 * (x * z + w * y), s[2] * 2 * (y * z - w * x), s[2] * (1 - 2 * (x * x + y * y)), 0,
                  t[0], t[1], t[2], 1};
}

// Instances are gathered from the node tree first and turned into meshes afterwards, so a mesh
// placed by several nodes is read and baked once for each.
vfs::Result<Import> load_scenery(std::string_view path) {
    auto glb = open_glb(path);
    if (!glb) return zvk_core::fail(glb.error());
    // Accessors that repeat one element and nodes that place one mesh many
    // times make far more scenery than the file holds: the whole import's
    // vertices and indices are held to a multiple of its size.
    std::error_code size_error;
    const std::uint64_t file_bytes = std::filesystem::file_size(std::filesystem::path(std::string(path)), size_error);
    // A file of 1000 bytes may make 16000 vertices and indices together. If the size cannot be
    // read the budget is 0, and the first primitive with vertices ends the import.
    const std::uint64_t budget = size_error ? 0 : file_bytes * kSceneryElementsPerByte;
    std::uint64_t spent = 0;
    const Json& doc = glb->json;
    Import out;
    GlbReport& report = out.report;
    std::vector<bool> textured;
    std::vector<bool> double_sided;
    const Json& materials = at(doc, "materials");
    for (std::size_t i = 0; materials.is_array() && i < materials.size(); ++i) {
        const Json& m = materials[i];
        model::Material material;
        material.name = text_of(at(m, "name"));
        // Scenery takes pictures from the file itself; there is no lookup by material name as in
        // load.
        if (auto t = embedded_texture(*glb, m, material.name)) {
            report.embedded_pictures.push_back({material.name, t->width, t->height});
            material.image = std::move(t->texture);
        } else {
            report.untextured_materials.push_back(material.name);
        }
        textured.push_back(material.image != nullptr);
        double_sided.push_back(at(m, "doubleSided").is_boolean() && at(m, "doubleSided").get<bool>());
        out.model.materials.push_back(std::move(material));
    }

    // Without a "scene" entry the first scene is used.
    const std::uint64_t scene = unsigned_of(at(doc, "scene")).value_or(0);
    const Json& nodes = at(doc, "nodes");
    // Pairs a node still to visit with its parent's world matrix. An explicit stack keeps deeply
    // nested files from exhausting the call stack.
    std::vector<std::pair<std::uint64_t, Matrix>> stack;
    for (const Json& root : list(at(at(at(doc, "scenes"), scene), "nodes"))) {
        if (const auto n = unsigned_of(root)) stack.push_back({*n, kIdentity});
    }
    // glTF gives a node one parent; visiting each once keeps cycles and
    // shared subtrees from looping or multiplying.
    std::vector<bool> visited(nodes.is_array() ? nodes.size() : 0, false);
    std::vector<std::pair<std::uint64_t, Matrix>> instances;
    while (!stack.empty()) {
        const auto [index, parent] = stack.back();
        stack.pop_back();
        if (index < visited.size()) {
            // A node can be pushed more than once before its first visit, so the test at pushing
            // time is not enough.
            if (visited[index]) continue;
            visited[index] = true;
        }
        const Json& node = at(nodes, index);
        Matrix world;
        // The parent goes on the left: a point passes through the node's own transform first.
        multiply(parent, node_matrix(node), world);
        if (const auto mesh = unsigned_of(at(node, "mesh"))) instances.push_back({*mesh, world});
        for (const Json& child : list(at(node, "children"))) {
            // Children past the end of the node list are dropped here.
            if (const auto c = unsigned_of(child); c && *c < visited.size() && !visited[*c]) stack.push_back({*c, world});
        }
    }

    const Json& meshes = at(doc, "meshes");
    for (const auto& [mesh_index, world] : instances) {
        const Json& prims = at(at(meshes, mesh_index), "primitives");
        for (std::size_t p = 0; prims.is_array() && p < prims.size(); ++p) {
            const Json& prim = prims[p];
            const auto material = unsigned_of(at(prim, "material"));
            // Only primitives with a pictured material are imported. The range check also covers
            // the double_sided lookup below, as both lists have the same length.
            if (!material || *material >= textured.size() || !textured[*material]) continue;
            auto read = read_primitive(*glb, prim, mesh_index, p, &world, report);
            if (!read) return zvk_core::fail(read.error());
            if (!*read) continue;
            if (auto indexed = read_indices(*glb, **read); !indexed) return zvk_core::fail(indexed.error());
            // Counted after strips and fans are unrolled: a strip of 100 indices costs 98 * 3 =
            // 294. The sum runs over the whole import and is tested after each primitive, so
            // growth stops early.
            spent += (*read)->vertices + (*read)->mesh.indices.size();
            if (spent > budget) {
                return zvk_core::fail(bad(path, fmt::format("the scenery makes more than {} vertices and indices "
                                                            "of a {}-byte file",
                                                            budget, file_bytes)));
            }
            // No skin is read for scenery; here the counter adds up the vertices of the imported
            // primitives.
            report.skinned_vertices += (*read)->vertices;
            (*read)->mesh.two_sided = double_sided[*material];
            out.model.meshes.push_back(std::move((*read)->mesh));
        }
    }
    out.model.name = glb->path;
    // The identity, because the node transforms are already in the vertices.
    out.model.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return out;
}

}  // namespace zvk_assets::glb
