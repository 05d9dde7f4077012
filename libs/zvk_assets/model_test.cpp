/*
 * Tests the model reader from file bytes to finished `Model`. Most tests describe a model and its
 * skeletons with the writers, store the bytes in a temporary folder, open that folder as a file
 * system and call `load`. Some also call the candidate search or the scores directly, and the
 * bounds test builds a `Model` by hand. Files are damaged on purpose by changing a draw before it
 * is written, or by patching the written bytes. Failures are compared by their full text, so a
 * change of wording breaks these tests.
 */
#include "zvk_assets/model.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/fpm_writer.hpp"
#include "testing/skl_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace model = zvk_assets::model;
namespace vfs = zvk_assets::vfs;
namespace wf = zvk_testing::fpm;
namespace ws = zvk_testing::skl;

// Draws with this code need a palette and are read as 36-byte vertices.
constexpr std::uint32_t kSkinned = 0x10000112;
// An empty index, for tests in which no texture needs to be found.
const zvk_assets::texture::TextureIndex kNoTextures;

struct Data {
    zvk_testing::TempDir dir;
    void put(std::string_view name, const std::vector<std::uint8_t>& bytes) const { dir.write(name, bytes); }
    // Dereferences the result unchecked, so it suits only folders that must open. Tests write
    // their files before calling it.
    vfs::Vfs open() const { return std::move(*vfs::Vfs::open(dir.path())); }
};

// The normal points along +z, which agrees with a triangle running counter-clockwise in the xy
// plane. The fold tests rely on this.
wf::Vertex at(float x, float y, float z) {
    wf::Vertex v;
    v.position = {x, y, z};
    v.normal = {0, 0, 1};
    return v;
}

// Uses one format for both the code and the encoding, so the draw starts out consistent. Tests
// that need a broken draw change the result afterwards.
wf::Draw draw_of(std::uint32_t format, const std::vector<wf::Vertex>& vs, std::vector<std::uint16_t> strip) {
    wf::Draw d;
    d.format = format;
    d.vertices = wf::encode(format, vs);
    d.strip = std::move(strip);
    return d;
}

// Makes a single group in which each inner list becomes one child; the first list is therefore the
// primary child.
wf::Model model_of(std::vector<std::vector<wf::Draw>> children) {
    wf::Model m;
    wf::Group g;
    for (auto& draws : children) g.children.push_back({std::move(draws), 0});
    m.groups.push_back(std::move(g));
    return m;
}

// Three skinned vertices: one on bone 0, two on bone 1 (through the palette
// {0, 1}), forming one triangle across the two bones.
wf::Draw skinned_triangle() {
    std::vector<wf::Vertex> vs{at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    vs[1].slot = 1;
    vs[2].slot = 1;
    wf::Draw d = draw_of(kSkinned, vs, {0, 1, 2});
    // Slot and bone have the same number here, so the expected joints can be read straight from
    // the slots.
    d.palette = std::vector<std::uint8_t>{0, 1};
    return d;
}

// `second` is relative to bone 0. `total` must be at least 2, since bone 1 is always written to.
std::vector<std::uint8_t> two_bones(std::array<float, 16> second, std::size_t total = 2) {
    std::vector<ws::Bone> bones(total);
    bones[1].local = second;
    bones[1].parent = 0;
    return ws::write(bones);
}

// Four draws cover the three unskinned formats and a strip without triangles. The meshes come out
// in file order: coloured, with normals, then the one of the second child.
TEST(Model, PlainMeshesFromEveryFormat) {
    Data data;
    wf::Model m;
    m.textures = {{"wood", 0, 0x000A1234}, {"grass", 0, 0x00080000}};
    wf::Vertex c = at(1, 2, 3);
    c.bgra = {10, 20, 30, 40};
    c.uv = {0.5f, 0.25f};
    std::vector<wf::Vertex> five{c, at(1, 0, 0), at(0, 1, 0), at(1, 1, 0), at(2, 2, 0)};
    // The strip gives the windows (0,1,2), (1,2,2), (2,2,3) and (2,3,4). The middle two repeat an
    // index and vanish; the last has an odd position, so its winding is swapped to (2,4,3).
    wf::Draw colour = draw_of(0x142, five, {0, 1, 2, 2, 3, 4});
    // Bit 21 makes the mesh two-sided and the low bits select material 1.
    colour.flags = (1u << 21) | 1;
    wf::Draw normal = draw_of(0x112, five, {0, 1, 2});
    wf::Draw none = draw_of(0x102, five, {0, 0, 1});
    wf::Draw secondary = draw_of(0x102, five, {1, 2, 3});
    m.groups.push_back({{wf::Child{{colour, none, normal}, 0}, wf::Child{{secondary}, 0}}});
    // Element 12 is the x translation. It must not show in the stored positions, only in the
    // bounds.
    m.transform[12] = 100;
    data.put("Stadium/Seats.FPM", wf::write(m));

    const auto vfs = data.open();
    // Differs from the stored name in case and slashes: the file must still be found, and the name
    // must stay as it was passed.
    auto loaded = model::load(vfs, kNoTextures, "stadium\\seats.fpm");
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(loaded->name, "stadium\\seats.fpm");
    EXPECT_EQ(loaded->transform[12], 100.0f);
    EXPECT_FALSE(loaded->skeleton);
    ASSERT_EQ(loaded->materials.size(), 2u);
    const model::Material& wood = loaded->materials[0];
    EXPECT_EQ(wood.name, "wood");
    EXPECT_EQ(wood.mode, 0x1234);
    EXPECT_FALSE(wood.flag16);
    EXPECT_TRUE(wood.flag17);
    EXPECT_FALSE(wood.flag18);
    EXPECT_FALSE(wood.flag19_clear);
    // In 0x00080000 only bit 19 is set.
    EXPECT_TRUE(loaded->materials[1].flag19_clear == false && !loaded->materials[1].flag17);

    // The draw whose strip has no triangle gives no mesh.
    ASSERT_EQ(loaded->meshes.size(), 3u);
    const model::Mesh& m0 = loaded->meshes[0];
    EXPECT_EQ(m0.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 4, 3}));
    EXPECT_EQ(m0.positions[0], (model::Vec3{1, 2, 3}));  // stored in file space
    EXPECT_EQ(m0.uvs[0], (std::array<float, 2>{0.5f, 0.25f}));
    ASSERT_TRUE(m0.colors);
    EXPECT_EQ((*m0.colors)[0], (std::array<std::uint8_t, 4>{30, 20, 10, 40}));
    EXPECT_FALSE(m0.normals);
    EXPECT_FALSE(m0.joints);
    EXPECT_TRUE(m0.two_sided);
    EXPECT_EQ(m0.material, 1u);
    ASSERT_TRUE(loaded->meshes[1].normals);
    EXPECT_EQ((*loaded->meshes[1].normals)[0], (model::Vec3{0, 0, 1}));
    EXPECT_FALSE(loaded->meshes[1].colors);
    EXPECT_EQ(loaded->meshes[2].child, 1u);

    // Bounds go through the placement of a model without a skeleton.
    auto b = loaded->bounds();
    ASSERT_TRUE(b);
    // The x values run from 0 to 2 and are moved by 100; y and z reach 2 and 3 through the first
    // vertex.
    EXPECT_EQ(b->first, (model::Vec3{100, 0, 0}));
    EXPECT_EQ(b->second, (model::Vec3{102, 2, 3}));
}

TEST(Model, MaterialsLookUpTheirTexturesWithTheModelAsContext) {
    Data data;
    wf::Model m = model_of({{draw_of(0x102, {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)}, {0, 1, 2})}});
    m.textures = {{"Wood", 0, 0}, {"grass", 0, 0}, {"none", 0, 0}};
    data.put("stadium/seats.fpm", wf::write(m));
    const auto vfs = data.open();

    zvk_assets::texture::TextureIndex index;
    // The bank in the model's own folder stands second, so simply taking the first entry would
    // fail the test.
    index.banks["wood"] = {"a/tex/wood.fsh", "stadium/tex/Wood.FSH"};
    index.banks["grasstex"] = {"pitch/grasstex.fsh"};
    // No bank is called "grass"; the name gets its texture only through this material entry, which
    // leads to "grasstex".
    index.materials["grass"] = {{"stadium/stadium.gro", "grasstex", std::nullopt}};
    zvk_assets::groper::Render render;
    render.alpha_test = true;
    render.blend = 3;
    index.renders["grass"] = {render};

    auto loaded = model::load(vfs, index, "stadium/seats.fpm");
    ASSERT_TRUE(loaded) << loaded.error().text();
    ASSERT_EQ(loaded->materials.size(), 3u);
    EXPECT_EQ(loaded->materials[0].texture, "stadium/tex/Wood.FSH");  // the bank nearest the model
    // Texture and render settings are looked up separately, so a material can have one without the
    // other.
    EXPECT_EQ(loaded->materials[0].render, std::nullopt);
    EXPECT_EQ(loaded->materials[1].texture, "pitch/grasstex.fsh");
    EXPECT_EQ(loaded->materials[1].render, render);
    EXPECT_EQ(loaded->materials[2].texture, std::nullopt);
    for (const auto& material : loaded->materials) EXPECT_EQ(material.image, nullptr);
}

TEST(Model, ReaderErrorsCarryTheModelPath) {
    Data data;
    wf::Draw odd = draw_of(0x999, {}, {});  // no triangle, yet the code is examined first
    data.put("m.fpm", wf::write(model_of({{odd}})));
    // Three equal points still form a triangle, because only repeated indices remove one. Without
    // a triangle the mesh would be skipped before its morphs are read.
    wf::Draw shifted = draw_of(0x102, {at(0, 0, 0), at(0, 0, 0), at(0, 0, 0)}, {0, 1, 2});
    shifted.morph_base = 0;
    // The 49 is no multiple of the 20-byte vertex, and the whole header prints as 0x04000031.
    shifted.morphs = wf::MorphBlock{0, {wf::MorphSlot{false, {{(1u << 26) | 49, {{0, 0, 0}}}}, {}}}};
    data.put("run.fpm", wf::write(model_of({{shifted}})));
    data.put("bad.fpm", std::vector<std::uint8_t>{'F', 'P', 'M', '2'});
    const auto vfs = data.open();

    // The message shows the caller's capital M and not the stored spelling.
    EXPECT_EQ(model::load(vfs, kNoTextures, "M.fpm").error().text(), "M.fpm: unknown vertex format 0x999");
    EXPECT_EQ(model::load(vfs, kNoTextures, "run.fpm").error().text(), "run.fpm: morph run 0x04000031 not aligned to stride 20");
    EXPECT_EQ(model::load(vfs, kNoTextures, "bad.fpm").error().text(), "bad.fpm: not FPM1");
    EXPECT_EQ(model::load(vfs, kNoTextures, "gone.fpm").error().text(), "gone.fpm: not found in the game data");
}

// Morph runs are added up per vertex, slots become channel numbers, and both are then queried
// across several meshes and groups.
TEST(Model, MorphDeltasPerChannelAndMesh) {
    Data data;
    std::vector<wf::Vertex> four{at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(1, 1, 0)};
    wf::Draw d = draw_of(0x102, four, {0, 1, 2});
    wf::MorphSlot slot;
    slot.runs.push_back({wf::run_header(1, 0, 20, 2), {{1, 0, 0}, {0, 2, 0}}});
    // Starts at vertex 1 like the run before, so their deltas add up: 1 + 0.5 gives the 1.5
    // expected below.
    slot.runs.push_back({wf::run_header(1, 0, 20, 1), {{0.5f, 0, 0}}});
    wf::MorphSlot empty{true, {}, 8};
    wf::MorphSlot last;
    last.runs.push_back({wf::run_header(3, 0, 20, 1), {{0, 0, 1}}});
    // The slots stand for channels 7, 8 and 9; 8 is empty and must not appear in the mesh.
    d.morphs = wf::MorphBlock{7, {slot, empty, last}};
    wf::Draw other = d;
    other.morphs = wf::MorphBlock{3, {last}};
    wf::Draw plain = draw_of(0x102, four, {0, 1, 2});
    // The primary-child meshes are 0, 1 and 3 of the model: 1 and 3 morph.
    wf::Model m;
    m.groups.push_back({{wf::Child{{plain, d}, 0}, wf::Child{{other}, 0}}});
    m.groups.push_back({{wf::Child{{other}, 0}}});
    data.put("face.fpm", wf::write(m));
    const auto vfs = data.open();
    auto loaded = *model::load(vfs, kNoTextures, "face.fpm");

    const model::Mesh& mesh = loaded.meshes[1];
    ASSERT_EQ(mesh.morphs.size(), 2u);
    EXPECT_EQ(mesh.morphs.at(7), (std::vector<model::MorphDelta>{{1, {1.5f, 0, 0}}, {2, {0, 2, 0}}}));
    EXPECT_EQ(mesh.morphs.at(9), (std::vector<model::MorphDelta>{{3, {0, 0, 1}}}));
    // Channel 3 is used by two meshes but listed once.
    EXPECT_EQ(loaded.morph_channels(), (std::vector<std::uint16_t>{3, 7, 9}));
    const auto morphing = loaded.morph_meshes();
    ASSERT_EQ(morphing.size(), 2u);
    EXPECT_EQ(morphing[0].first, 1u);
    EXPECT_EQ(morphing[0].second, &loaded.meshes[1]);
    EXPECT_EQ(morphing[1].first, 2u);  // the second group's primary child
    EXPECT_EQ(morphing[1].second, &loaded.meshes[3]);
}

TEST(Model, IndicesAndMorphVerticesPastTheVertexListAreDropped) {
    Data data;
    // The geometry claims four 10-byte vertices; split by the format's 20
    // bytes they are two, so the strip and the morph run name missing ones.
    wf::Draw d = draw_of(0x102, {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(1, 1, 0)}, {0, 1, 2, 9, 3});
    d.stride = 10;  // 4 vertices of 10 bytes: only two 20-byte vertices
    d.vertex_count = 4;
    wf::MorphSlot slot;
    // The run covers vertices 0 to 3; the deltas of 2 and 3 have no vertex to go to.
    slot.runs.push_back({wf::run_header(0, 0, 10, 4), {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}});
    d.morphs = wf::MorphBlock{0, {slot}};
    wf::Draw skinned = skinned_triangle();
    // Only (0,1,2) survives: (1,2,7) names a missing vertex and (2,7,2) repeats one.
    skinned.strip = {0, 1, 2, 7, 2};
    data.put("x.fpm", wf::write(model_of({{d, skinned}})));
    // Needed only because the second draw is skinned; the first has no palette and stays
    // untransformed.
    data.put("x.skl", two_bones(ws::kIdentity));
    const auto vfs = data.open();
    auto loaded = model::load(vfs, kNoTextures, "x.fpm");
    ASSERT_TRUE(loaded) << loaded.error().text();
    // Two vertices remain: no triangle fits, the mesh stays without one.
    ASSERT_EQ(loaded->meshes.size(), 2u);
    EXPECT_EQ(loaded->meshes[0].positions.size(), 2u);
    EXPECT_TRUE(loaded->meshes[0].indices.empty());
    EXPECT_EQ(loaded->meshes[0].morphs.at(0), (std::vector<model::MorphDelta>{{0, {1, 0, 0}}, {1, {2, 0, 0}}}));
    EXPECT_EQ(loaded->meshes[1].indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(Model, SkinnedVerticesMoveIntoModelSpace) {
    Data data;
    wf::Draw d = skinned_triangle();
    wf::MorphSlot slot;
    slot.runs.push_back({wf::run_header(2, 0, 36, 1), {{1, 1, 0}}});
    d.morphs = wf::MorphBlock{0, {slot}};
    data.put("chars/hero.fpm", wf::write(model_of({{d}})));
    // The scale and the shift together show which values take the translation: positions do,
    // normals and deltas do not.
    auto scaled = ws::translation(0, 0, 5);
    scaled[0] = 2;  // bone 1 doubles x
    data.put("chars/hero.skl", two_bones(scaled));
    const auto vfs = data.open();
    auto loaded = model::load(vfs, kNoTextures, "chars/hero.fpm");
    ASSERT_TRUE(loaded) << loaded.error().text();
    ASSERT_TRUE(loaded->skeleton);
    EXPECT_EQ(loaded->skeleton->path, "chars/hero.skl");
    const model::Mesh& mesh = loaded->meshes.at(0);
    // (1, 0, 0) is doubled in x and moved by 5 in z.
    EXPECT_EQ(mesh.positions[1], (model::Vec3{2, 0, 5}));
    EXPECT_EQ(mesh.positions[2], (model::Vec3{0, 1, 5}));
    EXPECT_EQ(*mesh.joints, (std::vector<std::uint16_t>{0, 1, 1}));
    EXPECT_EQ((*mesh.normals)[1], (model::Vec3{0, 0, 1}));
    // The delta (1, 1, 0) is doubled in x but gets no 5 in z.
    EXPECT_EQ(mesh.morphs.at(0), (std::vector<model::MorphDelta>{{2, {2, 1, 0}}}));
    // Bounds of a skinned model ignore the placement.
    EXPECT_EQ(loaded->bounds()->second, (model::Vec3{2, 1, 5}));
}

TEST(Model, TheSkeletonThatDoesNotFoldTheNormalsIsChosen) {
    Data data;
    data.put("chars/hero.fpm", wf::write(model_of({{skinned_triangle()}})));
    // Listed first: moves bone 1 so that the triangle turns over.
    data.put("chars/a_folds.skl", two_bones(ws::translation(-2, 0, 0)));
    data.put("chars/b_flat.skl", two_bones(ws::kIdentity));
    const auto vfs = data.open();

    auto candidates = *model::skeleton_candidates(vfs, "chars/hero.fpm", 1);
    ASSERT_EQ(candidates.size(), 2u);
    // The same triangle as in the file, built by hand so the scores can be checked apart from
    // `load`.
    std::vector<model::SkinnedDraw> draws(1);
    draws[0].bones = {0, 1, 1};
    draws[0].positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    draws[0].normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    draws[0].triangles = {{0, 1, 2}};
    // Bone 1 moves the corners to (0,0,0), (-1,0,0) and (-2,1,0). Their cross product has z = -1
    // against a normal sum of +3, so the triangle counts as folded.
    EXPECT_EQ(model::fold_score(draws, candidates[0].skeleton), 1u);
    EXPECT_EQ(model::fold_score(draws, candidates[1].skeleton), 0u);
    // Two edges join bones 0 and 1, each 1 long. The edge between vertices 1 and 2 lies on one
    // bone and is left out.
    EXPECT_NEAR(model::seam_score(draws, candidates[1].skeleton), 1.0, 1e-12);

    auto loaded = model::load(vfs, kNoTextures, "chars/hero.fpm");
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(loaded->skeleton->path, "chars/b_flat.skl");
}

TEST(Model, EqualFoldsAreDecidedByTheSeamThenByOrder) {
    Data data;
    data.put("chars/hero.fpm", wf::write(model_of({{skinned_triangle()}})));
    // Moving bone 1 along z tilts the triangle but does not turn it over, so it has no fold. Its
    // two seam edges grow to the square root of 10, against 1 for the others.
    data.put("chars/a_far.skl", two_bones(ws::translation(0, 0, 3)));
    data.put("chars/b_near.skl", two_bones(ws::kIdentity));
    data.put("chars/c_near.skl", two_bones(ws::kIdentity));
    const auto vfs = data.open();
    // The last two files are identical, so the earlier one must win.
    EXPECT_EQ(model::load(vfs, kNoTextures, "chars/hero.fpm")->skeleton->path, "chars/b_near.skl");
}

TEST(Model, CandidateListsAndTheCommonSkeletons) {
    Data data;
    // Only the number of bones matters here, so all bones keep their defaults.
    const auto bones = [](std::size_t n) { return ws::write(std::vector<ws::Bone>(n)); };
    data.put("frontend/Common/Misc/sma_common.skl", bones(40));
    data.put("frontend/Common/Misc/med_common.skl", bones(39));
    data.put("chars/small.skl", bones(38));
    data.put("chars/fits.skl", bones(39));
    data.put("elsewhere/hero_alt.skl", bones(60));
    data.put("named/other.skl", bones(2));
    const auto vfs = data.open();
    const auto paths = [&](std::string_view model_path, std::size_t highest) {
        std::vector<std::string> out;
        auto c = model::skeleton_candidates(vfs, model_path, highest);
        // Puts a failure into the list as text, so a failed search shows its message in the
        // comparison.
        if (!c) return std::vector<std::string>{c.error().text()};
        for (const auto& s : *c) out.push_back(s.path);
        return out;
    };
    // Own folder first; a retained 39-bone skeleton brings in the common two.
    EXPECT_EQ(paths("chars/hero.fpm", 38), (std::vector<std::string>{"chars/fits.skl",
                                                                    "frontend/Common/Misc/sma_common.skl",
                                                                    "frontend/Common/Misc/med_common.skl"}));
    // Without a 39-bone skeleton the common ones stay out.
    EXPECT_EQ(paths("elsewhere/foo.fpm", 20), (std::vector<std::string>{"elsewhere/hero_alt.skl"}));
    // Nothing fits in the folder: the name match elsewhere.
    EXPECT_EQ(paths("chars/hero.fpm", 39), (std::vector<std::string>{"elsewhere/hero_alt.skl"}));
    // Neither: the two common skeletons, each only when it is big enough.
    EXPECT_EQ(paths("lone/x.fpm", 39), (std::vector<std::string>{"frontend/Common/Misc/sma_common.skl"}));
    // The common skeleton in the folder is retained once, not added twice.
    EXPECT_EQ(paths("frontend/Common/Misc/m.fpm", 30),
              (std::vector<std::string>{"frontend/Common/Misc/med_common.skl", "frontend/Common/Misc/sma_common.skl"}));
    // The largest common skeleton has 40 bones, so index 40 fits none; the result is an empty list
    // and not an error.
    EXPECT_TRUE(paths("lone/x.fpm", 40).empty());
}

TEST(Model, TooFewBonesOrABadPaletteSlot) {
    Data data;
    wf::Draw high = skinned_triangle();
    // Slot 1 now leads to bone 5, which needs six bones. The folder and the common skeletons all
    // have two, so no list can help.
    high.palette = std::vector<std::uint8_t>{0, 5};
    data.put("chars/hero.fpm", wf::write(model_of({{high}})));
    data.put("chars/hero.skl", two_bones(ws::kIdentity));
    data.put("frontend/Common/Misc/sma_common.skl", two_bones(ws::kIdentity));
    data.put("frontend/Common/Misc/med_common.skl", two_bones(ws::kIdentity));
    wf::Draw past = skinned_triangle();
    past.palette = std::vector<std::uint8_t>{0};  // slot 1 equals the palette length
    data.put("chars/past.fpm", wf::write(model_of({{past}})));
    wf::Draw without = skinned_triangle();
    // No palette is treated like one of length 0, so even slot 0 is refused.
    without.palette.reset();
    data.put("chars/none.fpm", wf::write(model_of({{without}})));
    const auto vfs = data.open();

    EXPECT_EQ(model::load(vfs, kNoTextures, "chars/hero.fpm").error().text(),
              "chars/hero.fpm: no skeleton with more than 5 bones: not found in the game data");
    EXPECT_EQ(model::load(vfs, kNoTextures, "chars/past.fpm").error().text(), "chars/past.fpm: palette entry: not found in the game data");
    // The palette is checked while the skinned draws are collected, before any skeleton is
    // searched for.
    EXPECT_EQ(model::load(vfs, kNoTextures, "chars/none.fpm").error().text(), "chars/none.fpm: palette entry: not found in the game data");
}

TEST(Model, NoSkinnedVertexReadsNoSkeleton) {
    Data data;
    wf::Draw empty = skinned_triangle();
    // The draw keeps its skinned format and its strip but names no bone.
    empty.vertices.clear();
    data.put("chars/ghost.fpm", wf::write(model_of({{empty}})));
    data.put("chars/plain.fpm", wf::write(model_of({{draw_of(0x112, {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)}, {0, 1, 2})}})));
    // Four bytes are too short to parse. The file serves as a trap: the loads below succeed only
    // if nobody reads it.
    data.put("chars/broken.skl", std::vector<std::uint8_t>{'s', 'k', 'l', '1'});
    const auto vfs = data.open();
    for (const char* path : {"chars/ghost.fpm", "chars/plain.fpm"}) {
        auto loaded = model::load(vfs, kNoTextures, path);
        ASSERT_TRUE(loaded) << loaded.error().text();
        EXPECT_FALSE(loaded->skeleton);
    }
    // With a skinned vertex the broken skeleton of the folder stops the load.
    data.put("chars/hero.fpm", wf::write(model_of({{skinned_triangle()}})));
    // Opened anew after the model was added to the folder.
    const auto again = data.open();
    EXPECT_EQ(model::load(again, kNoTextures, "chars/hero.fpm").error().text(),
              "chars/broken.skl: read of 4 bytes at 0x4 past end of data");
}

TEST(Model, BoundsSkipNaNAndNeedAPosition) {
    model::Model m;
    m.skeleton = model::ModelSkeleton{};  // no placement, which would spread a NaN
    EXPECT_FALSE(m.bounds());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    model::Mesh mesh;
    // Each axis has its NaN in a different place: first for x, in the middle for y, last for z.
    // This covers both seeding with a NaN and meeting one later.
    mesh.positions = {{nan, 1, 1}, {2, nan, -1}, {-3, 4, nan}};
    m.meshes.push_back(mesh);
    auto b = m.bounds();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->first, (model::Vec3{-3, 1, -1}));
    EXPECT_EQ(b->second, (model::Vec3{2, 4, 1}));
}

// Writes the value in place, lowest byte first, matching what `le32` reads. The four bytes must
// already exist.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

TEST(Model, DrawsSharingOneArrayStayWithinTheBudget) {
    // 2,000 draws point at draw 0's geometry record, or at its morph block.
    // Decoding each again would give 640 MB of meshes, or read 180 MB of morph
    // runs, from files under half a MB.
    const auto shared = [](wf::Draw first, std::size_t field) {
        std::vector<wf::Draw> draws(2000, draw_of(0x102, {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)}, {0, 1, 2}));
        draws[0] = std::move(first);
        auto bytes = wf::write(model_of({draws}));
        const auto parsed = *zvk_formats::fpm::Fpm::parse(bytes);
        const auto& records = parsed.groups[0].children[0].draws;
        const std::uint32_t target = zvk_formats::util::le32(bytes.data() + records[0].offset + field);
        for (const auto& d : records) put32(bytes, d.offset + field, target);
        return bytes;
    };
    std::vector<wf::Vertex> many(10000);
    std::vector<std::uint16_t> strip(10000);
    // All indices differ, so no triangle vanishes; 10,000 of them fit in 16 bits.
    for (std::size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<std::uint16_t>(i);
    // Each draw now counts as 200,000 bytes of vertices plus 20,000 of strip, far past the budget
    // when taken 2,000 times.
    const auto geometry = shared(draw_of(0x102, many, strip), 32);

    wf::Draw morphed = draw_of(0x102, {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)}, {0, 1, 2});
    wf::MorphSlot slot;
    for (int run = 0; run < 225; ++run) slot.runs.push_back({wf::run_header(0, 0, 20, 3), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    // Ten slots of 225 runs, each with a 4-byte header and 36 bytes of deltas, make 90,000 bytes
    // per draw.
    morphed.morphs = wf::MorphBlock{0, std::vector<wf::MorphSlot>(10, slot)};
    auto morphs = shared(morphed, 36);

    Data data;
    data.put("geometry.fpm", geometry);
    data.put("morphs.fpm", morphs);
    const auto vfs = data.open();
    // Computed from the file size as `load` does, so the test holds no fixed limit of its own.
    const auto limit = [](const std::vector<std::uint8_t>& file) {
        return zvk_formats::util::Budget::for_size(file.size()).limit;
    };
    EXPECT_EQ(model::load(vfs, kNoTextures, "geometry.fpm").error().text(),
              fmt::format("geometry.fpm: model meshes expand past {} bytes", limit(geometry)));
    // These meshes are tiny and pass the first check. The error comes from the morph budget shared
    // by the draws, which a fresh budget per draw would not reach.
    EXPECT_EQ(model::load(vfs, kNoTextures, "morphs.fpm").error().text(),
              fmt::format("morphs.fpm: morph slots expand past {} bytes", limit(morphs)));
}

}  // namespace
