/*
 * Tests the exporter as a whole and its matrix, buffer and PNG helpers one by one. Two models feed
 * most tests: skinned gathers the awkward inputs in one place, and plain is a minimal triangle
 * that tests alter in one or two points. Exports are taken apart with chunks and floats, read back
 * through the model import, and finally handed to an external validator. The expected numbers
 * follow from the fixtures, so changing a vertex, bone or delta there means working out the checks
 * again.
 */
#include "zvk_assets/glb_export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include "testing/gltf_validator.hpp"
#include "testing/run_command.hpp"
#include "testing/skl_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/glb.hpp"
#include "zvk_assets/png_decode.hpp"
#include "zvk_assets/png_encode.hpp"

namespace {

namespace out = zvk_assets::gltf_out;
namespace model = zvk_assets::model;
using out::Json;
using model::Vec3;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

model::Mesh mesh(std::vector<Vec3> positions, std::vector<std::uint32_t> indices, std::size_t material = 0) {
    model::Mesh m;
    // Has to come before positions is moved from, because it takes the vertex count from it. All
    // vertices share one coordinate; tests that want none clear the list.
    m.uvs.assign(positions.size(), {0.5f, 0.25f});
    m.positions = std::move(positions);
    m.indices = std::move(indices);
    m.material = material;
    return m;
}

// Two by two pixels, of which only the third has a variable alpha. The rest are 255, so that one
// value decides whether the material is masked.
std::shared_ptr<const zvk_assets::texture::Texture> picture(std::uint8_t alpha) {
    auto t = std::make_shared<zvk_assets::texture::Texture>();
    t->width = 2;
    t->height = 2;
    t->levels.push_back({10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, alpha, 1, 2, 3, 255});
    return t;
}

model::Material material(std::string name, std::shared_ptr<const zvk_assets::texture::Texture> image = nullptr,
                         std::optional<std::string> texture = std::nullopt) {
    model::Material m;
    m.name = std::move(name);
    m.image = std::move(image);
    m.texture = std::move(texture);
    return m;
}

// A quote, a backslash and a control character, each of which JSON must escape. Used as both a
// bone and a material name.
const char* odd_name = "a\"b\\c\x01";

// Bones as the old files hold them; the export sees them parsed.
std::vector<zvk_testing::skl::Bone> two_root_bones() {
    std::vector<zvk_testing::skl::Bone> bones(3);
    bones[0].name = "root";
    bones[0].local = zvk_testing::skl::translation(0, 1, 0);
    bones[1].name = odd_name;
    // Parents are indices into this list. Bone 1 adds its (0, 0, 2) to the (0, 1, 0) of bone 0, so
    // its bind position is (0, 1, 2). Bone 2 keeps no parent and is the second root.
    bones[1].parent = 0;
    bones[1].local = zvk_testing::skl::translation(0, 0, 2);
    bones[2].name = "other";
    bones[2].local = zvk_testing::skl::translation(3, 0, 0);
    return bones;
}

model::ModelSkeleton parsed(const std::vector<zvk_testing::skl::Bone>& bones) {
    auto s = zvk_formats::skl::Skeleton::parse(zvk_testing::skl::write(bones));
    EXPECT_TRUE(s);
    // A failed parse has already failed the test; the empty skeleton merely avoids reading a
    // missing value.
    return {"body.skl", s ? *s : zvk_formats::skl::Skeleton{}};
}

// Skinned, two roots, morphs 1 and 4 in different meshes, a picture with
// alpha 249 and one with 250, a texture that does not load, NaN positions,
// a zero normal, an index beyond the mesh and a joint beyond the skeleton.
model::Model skinned() {
    model::Model m;
    m.name = "teams/X/y.fpm";
    m.transform = identity;
    m.materials = {material("mask", picture(249)), material(odd_name, picture(250)),
                   material("gone", nullptr, "nowhere.fsh"), material("plain")};
    // The last vertex has a NaN that must turn into 0, and the last triangle names vertex 9 of 4,
    // so 6 of the 9 indices remain.
    model::Mesh a = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 2, 3}}, {0, 1, 2, 1, 2, 3, 0, 1, 9}, 0);
    a.normals = std::vector<Vec3>{{0, 0, 2}, {0, 0, 0}, {nan, 0, 1}, {3, 4, 0}};
    // The skeleton has bones 0 to 2, so the 7 has to end up as 0.
    a.joints = std::vector<std::uint16_t>{0, 1, 2, 7};
    // Only the delta of vertex 1 has an effect: the NaN of vertex 2 becomes 0, and vertex 99 does
    // not exist.
    a.morphs[1] = {{1, {0.5f, 0, 0}}, {2, {0, nan, 0}}, {99, {1, 1, 1}}};
    a.two_sided = true;
    model::Mesh b = mesh({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 1, 2}, 1);
    b.joints = std::vector<std::uint16_t>{2, 2, 2};
    // Channel 4 occurs in this mesh alone and channel 1 in the first alone, so each needs a zero
    // target for the other's channel.
    b.morphs[4] = {{0, {0, 0, 0.25f}}};
    b.colors = std::vector<std::array<std::uint8_t, 4>>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    model::Mesh c = mesh({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 1, 2}, 2);
    c.uvs.clear();  // a missing picture needs no coordinates
    model::Mesh fine = mesh({{5, 5, 5}, {6, 6, 6}, {7, 7, 7}}, {0, 1, 2}, 0);
    fine.child = 1;  // a coarser level is not written
    // The first three indices lie beyond its three vertices and the last two make no triangle, so
    // nothing of this mesh can be kept.
    model::Mesh none = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3, 4, 5, 0, 1}, 3);
    m.meshes = {a, b, c, fine, none};
    m.skeleton = parsed(two_root_bones());
    return m;
}

// A binary glTF file split into its parts. Both text and bin still include their padding.
struct Read {
    Json json;
    std::string text;
    std::vector<std::uint8_t> bin;
    std::uint32_t json_length = 0;
};

// Reads four bytes with the lowest first, whatever the host's order. The caller must make sure
// that at + 3 is inside the vector.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// Splits the container and checks its headers. The file header takes 12 bytes and the first chunk
// header 8, so the JSON starts at 20. Expectations do not stop the test, so the input must hold at
// least those 20 bytes.
Read chunks(const std::vector<std::uint8_t>& bytes) {
    Read r;
    EXPECT_EQ(u32(bytes, 0), 0x46546C67u);
    EXPECT_EQ(u32(bytes, 8), bytes.size());
    r.json_length = u32(bytes, 12);
    r.text.assign(bytes.begin() + 20, bytes.begin() + 20 + r.json_length);
    r.json = Json::parse(r.text);
    // Bytes left after the JSON mean a second chunk; otherwise bin stays empty. Its length and
    // type take 8 bytes ahead of the data.
    if (bytes.size() > 20 + r.json_length) {
        const std::size_t at = 20 + r.json_length;
        EXPECT_EQ(u32(bytes, at + 4), 0x004E4942u);
        r.bin.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), bytes.end());
        EXPECT_EQ(u32(bytes, at), r.bin.size());
    }
    return r;
}

// Follows accessor to view to bytes. It reads the entire view, which works because the writer
// gives each accessor a view of its own, and it only makes sense for float data.
std::vector<float> floats(const Read& r, std::size_t accessor) {
    const Json& a = r.json["accessors"][accessor];
    const Json& v = r.json["bufferViews"][a["bufferView"].get<std::size_t>()];
    std::vector<float> f(v["byteLength"].get<std::size_t>() / 4);
    std::memcpy(f.data(), r.bin.data() + v["byteOffset"].get<std::size_t>(), f.size() * 4);
    return f;
}

struct Data {
    zvk_testing::TempDir dir;
    // Declared after dir and therefore destroyed before it, so the directory outlasts the file
    // system opened on it.
    std::optional<zvk_assets::vfs::Vfs> vfs;
    Data() {
        dir.write("data/body.skl", zvk_testing::skl::write(two_root_bones()));
        vfs.emplace(*zvk_assets::vfs::Vfs::open(dir.path() / "data"));
    }
};

TEST(GltfOut, SkinnedModelLayoutAndReport) {
    Data data;
    const auto result = out::export_model(*data.vfs, skinned());
    const auto& rep = result.report;
    // The material named "plain" has no picture either but never asked for one, so it is not
    // listed.
    EXPECT_EQ(rep.untextured_materials, (std::vector<std::string>{"gone"}));
    EXPECT_EQ(rep.meshes, 3u);
    // The three written meshes have 4, 3 and 3 vertices.
    EXPECT_EQ(rep.vertices, 10u);
    EXPECT_EQ(rep.joints, 3u);
    EXPECT_EQ(rep.morph_channels, 2u);
    EXPECT_EQ(rep.textures, 2u);

    const Read r = chunks(result.bytes);
    // Compact, keys in byte order, padded with spaces; the buffer's length unpadded.
    const std::string compact = r.json.dump();
    // Parsing and dumping again must give the same text, which leaves only the padding behind it
    // to check.
    EXPECT_EQ(r.text.substr(0, compact.size()), compact);
    EXPECT_EQ(r.text.find_first_not_of(' ', compact.size()), std::string::npos);
    EXPECT_LT(r.json_length - compact.size(), 4u);
    const std::size_t length = r.json["buffers"][0]["byteLength"];
    EXPECT_LE(length, r.bin.size());
    EXPECT_LT(r.bin.size() - length, 4u);

    const Json& mesh = r.json["meshes"][0];
    EXPECT_EQ(mesh["extras"]["targetNames"], Json({"morph01", "morph04"}));
    EXPECT_EQ(mesh["weights"], Json({0.0, 0.0}));
    const Json& prims = mesh["primitives"];
    ASSERT_EQ(prims.size(), 3u);  // the coarse mesh and the one of no whole triangle are left out
    for (const Json& p : prims) ASSERT_EQ(p["targets"].size(), 2u);
    // The second mesh has no channel 1: an all-zero target.
    for (float f : floats(r, prims[1]["targets"][0]["POSITION"])) EXPECT_EQ(f, 0.0f);
    // Four vertices of three floats. Only the x of vertex 1 is set, as the NaN delta and the one
    // for vertex 99 leave nothing.
    EXPECT_EQ(floats(r, prims[0]["targets"][0]["POSITION"]),
              (std::vector<float>{0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The index beyond the mesh drops its triangle.
    EXPECT_EQ(r.json["accessors"][prims[0]["indices"].get<std::size_t>()]["count"], 6);
    // NaN is 0 before the bounds; normals at unit length or (0, 0, 1).
    EXPECT_EQ(floats(r, prims[0]["attributes"]["POSITION"]),
              (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2, 3}));
    // The 2 and 3 come from the vertex whose x was NaN: only that component is replaced, and the
    // others still count towards the bounds.
    EXPECT_EQ(r.json["accessors"][prims[0]["attributes"]["POSITION"].get<std::size_t>()]["max"], Json({1.0, 2.0, 3.0}));
    // (0, 0, 2) shrinks to unit length, the zero normal gets the default, (NaN, 0, 1) loses its
    // NaN, and (3, 4, 0) is divided by 5.
    EXPECT_EQ(floats(r, prims[0]["attributes"]["NORMAL"]),
              (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0.6f, 0.8f, 0}));
    // This mesh has no coordinates and its material got no picture, so no zeros are filled in.
    EXPECT_FALSE(prims[2]["attributes"].contains("TEXCOORD_0"));
    EXPECT_TRUE(prims[1]["attributes"].contains("COLOR_0"));
    EXPECT_EQ(r.json["accessors"][prims[1]["attributes"]["COLOR_0"].get<std::size_t>()]["normalized"], true);

    const Json& materials = r.json["materials"];
    EXPECT_EQ(materials[0]["alphaMode"], "MASK");
    EXPECT_EQ(materials[0]["alphaCutoff"], 0.5);
    EXPECT_EQ(materials[0]["doubleSided"], true);
    // Its lowest alpha is 250, just at the limit that still counts as opaque.
    EXPECT_FALSE(materials[1].contains("alphaMode"));
    EXPECT_EQ(materials[1]["name"], odd_name);
    EXPECT_FALSE(materials[2]["pbrMetallicRoughness"].contains("baseColorTexture"));
    EXPECT_EQ(r.json["images"].size(), 2u);

    // Three bones, two of them roots under one "skeleton" node after them.
    const Json& nodes = r.json["nodes"];
    // Three bones, the added common root and the node carrying the mesh, in that order.
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[3], Json({{"name", "skeleton"}, {"children", {0, 2}}}));
    // The two root bones hang under node 3, so the scene must not list them a second time.
    EXPECT_EQ(r.json["scenes"][0]["nodes"], Json({3, 4}));
    EXPECT_EQ(r.json["skins"][0]["skeleton"], 3);
    EXPECT_EQ(nodes[4]["skin"], 0);
    EXPECT_FALSE(nodes[4].contains("matrix"));
    const auto ibm = floats(r, r.json["skins"][0]["inverseBindMatrices"]);
    // Three matrices of 16 elements; the loop then picks the bottom row of each, at offsets 3, 7,
    // 11 and 15.
    ASSERT_EQ(ibm.size(), 48u);
    for (std::size_t b = 0; b < 3; ++b) {
        EXPECT_EQ((std::vector<float>{ibm[16 * b + 3], ibm[16 * b + 7], ibm[16 * b + 11], ibm[16 * b + 15]}),
                  (std::vector<float>{0, 0, 0, 1}));
    }
    // Elements 12 to 14 of a column-major matrix are its translation, here for bone 1.
    EXPECT_EQ(ibm[12 + 16 * 1], 0.0f);
    EXPECT_EQ(ibm[13 + 16 * 1], -1.0f);  // the child's bind pose is at (0, 1, 2)
    EXPECT_EQ(ibm[14 + 16 * 1], -2.0f);
}

// What the model import makes of an export.
TEST(GltfOut, ReadsBackThroughTheImport) {
    Data data;
    const auto path = data.dir.write("y.glb", out::export_model(*data.vfs, skinned()).bytes);
    zvk_assets::texture::TextureIndex textures;
    auto loaded = zvk_assets::glb::load(*data.vfs, textures, path.string(), "body.skl", "y", true);
    ASSERT_TRUE(loaded) << loaded.error().text();
    const auto& m = loaded->model;
    // The import draws nothing of a material that lost its picture.
    ASSERT_EQ(m.meshes.size(), 2u);
    // The import also lists "plain", unlike the export report, which names only materials that
    // were meant to have a picture.
    EXPECT_EQ(loaded->report.untextured_materials, (std::vector<std::string>{"gone", "plain"}));
    EXPECT_EQ(m.meshes[0].positions, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 3}}));
    // The last joint was 7 in the model; the export wrote it as 0.
    EXPECT_EQ(m.meshes[0].joints, (std::vector<std::uint16_t>{0, 1, 2, 0}));
    EXPECT_EQ(m.meshes[1].joints, (std::vector<std::uint16_t>{2, 2, 2}));
    // The file stores an offset for each vertex, yet only the one that is not zero returns as a
    // delta.
    EXPECT_EQ(m.meshes[0].morphs.at(1), (std::vector<model::MorphDelta>{{1, {0.5f, 0, 0}}}));
    EXPECT_EQ(m.meshes[1].morphs.at(4), (std::vector<model::MorphDelta>{{0, {0, 0, 0.25f}}}));
    std::vector<std::string> names;
    for (const auto& mat : m.materials) names.push_back(mat.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mask", odd_name, "gone", "plain"}));
    ASSERT_TRUE(m.materials[0].image);
    // Exact equality holds because PNG compression is lossless.
    EXPECT_EQ(m.materials[0].image->levels[0], picture(249)->levels[0]);
    EXPECT_TRUE(loaded->report.unmatched_joints.empty());
}

// One triangle with an untextured material, an identity transform and no skeleton.
model::Model plain() {
    model::Model m;
    m.name = "models/plain.fpm";
    m.transform = identity;
    m.materials = {material(odd_name)};
    m.meshes = {mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})};
    return m;
}

TEST(GltfOut, EmptyPartsAreLeftOut) {
    Data data;
    struct Case {
        const char* what;
        model::Model model;
    };
    model::Model coarse = plain();
    coarse.meshes[0].child = 1;
    // Materials are written even when no mesh is, so they are cleared here to let that key vanish
    // too.
    coarse.materials.clear();
    model::Model out_of_range = plain();
    // Three vertices allow indices 0 to 2, so the 3 drops the only triangle.
    out_of_range.meshes[0].indices = {0, 1, 3};
    out_of_range.materials.clear();
    model::Model boneless = plain();
    // A skeleton is present but has no bones, which must act like having none: no skin, and the
    // joints of the mesh are ignored.
    boneless.skeleton = model::ModelSkeleton{"none.skl", {}};
    boneless.meshes[0].joints = std::vector<std::uint16_t>{0, 0, 0};
    boneless.transform[15] = 2;
    for (const auto& c : {Case{"no level-0 mesh", coarse}, Case{"no whole triangle", out_of_range}}) {
        const auto result = out::export_model(*data.vfs, c.model);
        const Read r = chunks(result.bytes);
        // The file ends right after the JSON, so there is no chunk for an empty buffer.
        EXPECT_EQ(result.bytes.size(), 20 + r.json_length) << c.what;
        for (const char* key : {"meshes", "materials", "accessors", "bufferViews", "buffers", "skins"}) {
            EXPECT_FALSE(r.json.contains(key)) << c.what << " " << key;
        }
        // With an identity transform and no mesh, the name is all that remains of the node.
        EXPECT_EQ(r.json["nodes"], Json::array({Json{{"name", c.model.name}}})) << c.what;
        EXPECT_EQ(result.report.meshes, 0u);
    }
    const auto result = out::export_model(*data.vfs, boneless);
    const Read r = chunks(result.bytes);
    EXPECT_FALSE(r.json.contains("skins"));
    EXPECT_EQ(result.report.joints, 0u);
    EXPECT_FALSE(r.json["meshes"][0]["primitives"][0]["attributes"].contains("JOINTS_0"));
    // Element 15 of 2 is no TRS matrix: it is rebuilt from the rest.
    EXPECT_EQ(r.json["nodes"][0]["matrix"], Json({1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}));
    // An identity transform gets no matrix.
    EXPECT_FALSE(chunks(out::export_model(*data.vfs, plain()).bytes).json["nodes"][0].contains("matrix"));
}

TEST(GltfOut, NodeMatrices) {
    // A quarter turn about z with scale 2 in x and y, and a mirrored z axis. It is already
    // translation, rotation and scale, so it must come back bit for bit.
    const std::array<float, 16> trs{0, 2, 0, 0, -2, 0, 0, 0, 0, 0, -1, 0, 4, 5, 6, 1};
    EXPECT_EQ(out::node_matrix(trs), trs);
    // The second column (1, 1, 0) is not at right angles to the first. The rebuilt matrix keeps
    // its length, the square root of 2, as the y scale and drops the slant.
    const std::array<float, 16> sheared{1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    EXPECT_EQ(out::node_matrix(sheared), (std::array<float, 16>{1, 0, 0, 0, 0, 1.41421354f, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));
    // The zero third column leaves no inverse, so only the translation (4, 5, 6) is kept.
    const std::array<float, 16> flat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 4, 5, 6, 1};
    EXPECT_EQ(out::node_matrix(flat), (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));
    std::array<float, 16> infinite = trs;
    // A single infinite element discards the whole matrix, its rotation and scale included.
    infinite[12] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(out::node_matrix(infinite), identity);
}

TEST(GltfOut, InvertRandomAffineAndSingular) {
    // The fixed seed gives the same 50 matrices on each run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-3, 3);
    for (int round = 0; round < 50; ++round) {
        out::Matrix m{};
        // Fills the upper three rows only; with element 15 set to 1 the matrix is affine.
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 3; ++r) m[static_cast<std::size_t>(4 * c + r)] = d(rng);
        }
        m[15] = 1;
        const out::Matrix inv = out::invert(m);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                // Row r times column c of the inverse and the matrix. In column-major order the
                // element at a row and column is 4 * column + row.
                for (int k = 0; k < 4; ++k) sum += inv[static_cast<std::size_t>(4 * k + r)] * m[static_cast<std::size_t>(4 * c + k)];
                EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-9);
            }
        }
    }
    // The second column is twice the first, so the determinant is 0 and the identity is the
    // answer.
    out::Matrix singular{1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const out::Matrix one{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(out::invert(singular), one);
}

TEST(GltfOut, Vec3BoundsAndPadding) {
    out::Writer w;
    // Six bytes end off a multiple of 4, so the next view has to move from 6 to 8.
    w.view(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}, std::nullopt);
    const std::vector<Vec3> values{{nan, 1, -2}, {3, nan, 0}};
    const auto a = w.vec3(values, 34962);
    EXPECT_EQ(w.views[1]["byteOffset"], 8);  // after two bytes of padding
    // Each axis skips its own NaN: x sees only 3, y only 1, and z runs from -2 to 0.
    EXPECT_EQ(w.accessors[a]["min"], Json({3.0, 1.0, -2.0}));
    EXPECT_EQ(w.accessors[a]["max"], Json({3.0, 1.0, 0.0}));
    const auto empty = w.vec3({}, std::nullopt);
    EXPECT_EQ(w.accessors[empty]["min"], Json({0.0, 0.0, 0.0}));
    EXPECT_FALSE(w.views[w.accessors[empty]["bufferView"].get<std::size_t>()].contains("target"));

    // Thirteen bytes of JSON are padded to 16 and six of buffer to 8. With the 12-byte file header
    // and two chunk headers of 8, that makes 52.
    const std::string json(13, 'x');
    const auto glb = out::container(json, std::vector<std::uint8_t>(6, 9));
    EXPECT_EQ(glb.size(), 12u + 8 + 16 + 8 + 8);
    // The JSON begins at 20 and ends at 33, so the three spaces fill 33 to 35.
    EXPECT_EQ(std::string(glb.begin() + 33, glb.begin() + 36), "   ");
    // The chunk length counts the padding, 8 and not 6. The data starts at 44, which puts the two
    // zero bytes at 50 and 51.
    EXPECT_EQ(u32(glb, 36), 8u);
    EXPECT_EQ(glb[50], 0);
    EXPECT_EQ(glb[51], 0);
}

TEST(PngEncode, DecodesBackWithAlpha) {
    // Six pixels with alphas 3, 0, 128, 255, 249 and 6. The colour under alpha 0 has to survive as
    // well.
    const std::vector<std::uint8_t> pixels{0, 1, 2, 3, 250, 251, 252, 0, 9, 8, 7, 128, 255, 255, 255, 255, 5, 5, 5, 249, 6, 6, 6, 6};
    auto png = zvk_assets::png::encode_rgba(3, 2, pixels);
    ASSERT_TRUE(png) << png.error();
    auto back = zvk_assets::png::decode_rgba(*png, std::nullopt, [](std::uint32_t, std::uint32_t) {
        return std::optional<std::string>();
    });
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->width, 3u);
    EXPECT_EQ(back->height, 2u);
    EXPECT_EQ(back->pixels, pixels);
    // Nine pixels would need 36 bytes and there are 24, so the encoder must refuse; a picture of
    // no size is refused too.
    EXPECT_FALSE(zvk_assets::png::encode_rgba(3, 3, pixels));
    EXPECT_FALSE(zvk_assets::png::encode_rgba(0, 0, {}));
}

// Every export, the awkward ones included, against the format's validator.
TEST(GltfOut, ExportsPassTheValidator) {
    if (!std::filesystem::exists(ZVK_GLTF_VALIDATOR "/gltf-validator")) {
        // A missing validator fails the run where it is required and only skips the test
        // elsewhere.
        if (zvk_testing::gltf_validator_required()) FAIL() << "gltf-validator is not installed in CI";
        GTEST_SKIP() << "gltf-validator is not installed (scripts/install-gltf-validator)";
    }
    Data data;
    std::vector<model::Model> models{skinned(), plain()};
    model::Model coarse = plain();
    coarse.meshes[0].child = 2;
    models.push_back(coarse);
    model::Model dropped = plain();
    // Every index is past the three vertices, so no mesh is written.
    dropped.meshes[0].indices = {5, 6, 7};
    models.push_back(dropped);
    model::Model boneless = plain();
    boneless.skeleton = model::ModelSkeleton{"none.skl", {}};
    boneless.meshes[0].joints = std::vector<std::uint16_t>{0, 0, 0};
    boneless.transform[15] = 2;
    models.push_back(boneless);
    model::Model sheared = skinned();
    // A slanted local matrix, which node_matrix has to rebuild before glTF accepts it.
    sheared.skeleton->skeleton.bones[1].local = {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    sheared.skeleton->skeleton.bones[2].local[5] = 0;  // no inverse
    sheared.skeleton->skeleton.worlds[0] = {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // singular
    sheared.skeleton->skeleton.worlds[2][0] = 1e-39;  // an inverse beyond single precision
    models.push_back(sheared);
    model::Model one_root = skinned();
    // Leaves bone 0 as the only root, so no extra common node is added and the skin names the bone
    // itself.
    one_root.skeleton->skeleton.bones[2].parent = 0;
    // The mesh uses a material with a picture, so the export must fill in zero coordinates.
    one_root.meshes[1].uvs.clear();  // a textured material without coordinates
    models.push_back(one_root);
    model::Model moved = plain();
    // A turn and a scale of 3, with a NaN in the translation that turns the written matrix into
    // the identity.
    moved.transform = {0, 0, 3, 0, 0, 1, 0, 0, -1, 0, 0, 0, 5, nan, 0, 1};
    models.push_back(moved);

    std::string command = "NODE_PATH='" ZVK_GLTF_VALIDATOR "' node '" ZVK_GLTF_VALIDATE_JS "'";
    // All files go to one validator run, numbered by their place in models, so a failing name
    // leads back to its model.
    for (std::size_t i = 0; i < models.size(); ++i) {
        const auto path = data.dir.write(std::to_string(i) + ".glb", out::export_model(*data.vfs, models[i]).bytes);
        command += " " + zvk_testing::shell_quoted(path.string());
    }
    const auto result = zvk_testing::run_command(command);
    EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
