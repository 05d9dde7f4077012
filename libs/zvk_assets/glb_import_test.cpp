/*
 * Builds small GLB files in memory, writes them to a temporary directory and checks what the
 * imports make of them: the model, the report beside it, or the error text. Skinned imports go
 * through a fixture that also writes the skeleton they read, while the scenery and clip tests call
 * their imports directly. Expected bones, indices and frames follow from the order in which nodes,
 * meshes and accessors are added to the writer. The last test hands the writer's files to an
 * external validator, then imports the unusual one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "testing/gltf_validator.hpp"
#include "testing/glb_writer.hpp"
#include "testing/png_writer.hpp"
#include "testing/skl_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/glb.hpp"

namespace {

namespace glb = zvk_assets::glb;
namespace tg = zvk_testing::glb;
using glb::Json;

// Keeps one temporary directory per test. The skeleton lies in data/body.skl, under the directory
// opened as the Vfs, while the GLB files lie beside data and are passed by their full path.
struct Fixture {
    zvk_testing::TempDir dir;
    zvk_assets::texture::TextureIndex textures;

    // A bone's place in this list is the index the tests expect in joints. The first bone is the
    // root and the others hang directly under it.
    explicit Fixture(std::vector<std::string> bones = {"root", "arm"}) {
        std::vector<zvk_testing::skl::Bone> list;
        for (std::size_t i = 0; i < bones.size(); ++i) {
            zvk_testing::skl::Bone b;
            b.name = bones[i];
            if (i > 0) b.parent = 0;
            list.push_back(b);
        }
        dir.write("data/body.skl", zvk_testing::skl::write(list));
    }
    std::string put(const tg::Writer& w, const char* name = "m.glb") const {
        return dir.write(name, w.finish()).string();
    }
    zvk_assets::vfs::Result<glb::Import> load(const std::string& path, bool embedded = true) const {
        // The Vfs is opened again on each call, so a test can overwrite body.skl and have its next
        // load read the new bytes.
        auto vfs = zvk_assets::vfs::Vfs::open(dir.path() / "data");
        return glb::load(*vfs, textures, path, "body.skl", "body", embedded);
    }
};

// One triangle list primitive over `positions` with the given material.
Json primitive(tg::Writer& w, const std::vector<double>& positions, std::optional<std::size_t> material) {
    // Three numbers make one vertex, so nine positions give one triangle and no indices are
    // needed.
    Json p{{"attributes", {{"POSITION", w.accessor(positions, "VEC3")}}}};
    // The key is left out rather than set to null. The skinned import keeps a primitive without a
    // material, the scenery import drops it.
    if (material) p["material"] = *material;
    return p;
}

// One 8-bit RGBA pixel. A material needs a picture for its primitives to be kept, so tests that
// count meshes give their materials this one.
std::vector<std::uint8_t> tiny_png() {
    zvk_testing::PngPicture p{1, 1, 6, 8, {1, 2, 3, 4}, {}, {}, false};
    return zvk_testing::write_png(p);
}

// Takes the writer's stock model through the whole skinned import, so a failure here and in none
// of the narrower tests points at how the steps fit together.
TEST(GlbLoad, SampleModelIsSkinnedMorphedAndTextured) {
    Fixture f;
    auto loaded = f.load(f.put(tg::sample_model()));
    ASSERT_TRUE(loaded) << loaded.error().text();
    const auto& r = loaded->report;
    EXPECT_EQ(r.embedded_pictures, (std::vector<glb::EmbeddedPicture>{{"skin", 4, 4}}));
    EXPECT_TRUE(r.untextured_materials.empty());
    EXPECT_EQ(r.skinned_vertices, 6u);
    EXPECT_EQ(r.blended_vertices, 6u);
    EXPECT_EQ(r.morph_targets, 1u);
    const auto& m = loaded->model;
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_EQ(m.meshes[0].joints, (std::vector<std::uint16_t>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(m.meshes[0].morphs.at(1).size(), 3u);
    EXPECT_TRUE(m.skeleton.has_value());
    // A 4 x 4 picture halves to 2 x 2 and then 1 x 1, which makes three levels.
    EXPECT_EQ(m.materials[0].image->levels.size(), 3u);
}

// Follows a vertex from its joint slot to a node, from the node's name to a bone, and checks the
// fallback to bone 0 at each step that can fail.
TEST(GlbLoad, JointsWeightsAndNames) {
    Fixture f({"root", "spine1", "Arm", "ARM", "\xE4rm"});  // Latin-1 in the old file
    tg::Writer w;
    w.picture(tiny_png());
    w.material("m", 0);
    // These become nodes 0 to 3, which the skin's joint list refers to by number.
    for (const char* name : {"Spine1", "arm", "nobody", "\xC3\x84RM"}) w.add("nodes", Json{{"name", name}});
    w.add("nodes", Json{{"mesh", 0}});
    // The entry that is not a number is dropped and the later ones move up, so slot 3 is node 3.
    // The fifth vertex names slot 3 and must reach bone 4.
    w.add("skins", Json{{"joints", {0, 1, 2, "x", 3}}});
    Json p = primitive(w, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 2, 2, 3, 3, 3}, 0);
    // 5 full vertices and a sixth with no joints or weights left
    p["attributes"]["JOINTS_0"] = w.accessor({0, 1, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0}, "VEC4", 5121);
    // The third vertex has four zero weights and still counts as skinned. The second has 0.05
    // beside 0.95, too little to count as blended, so only the first vertex does.
    p["attributes"]["WEIGHTS_0"] =
        w.accessor({0.5, 0.5, 0, 0, 0.05, 0.95, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    w.add("meshes", Json{{"primitives", {p}}});
    auto loaded = f.load(f.put(w));
    ASSERT_TRUE(loaded) << loaded.error().text();
    const auto& r = loaded->report;
    EXPECT_EQ(r.unmatched_joints, (std::vector<std::string>{"nobody"}));
    EXPECT_EQ(r.skinned_vertices, 5u);
    EXPECT_EQ(r.blended_vertices, 1u);
    // Spine1 -> spine1 from the first of two equal weights; arm -> the later ARM;
    // unmatched, beyond the joint list and unskinned all ride bone 0;
    // \xC3\x84RM matches \xC3\xA4rm through full Unicode lower case.
    EXPECT_EQ(loaded->model.meshes[0].joints, (std::vector<std::uint16_t>{1, 3, 0, 0, 4, 0}));
    // A primitive without indices gets one index per vertex, counted up from 0.
    EXPECT_EQ(loaded->model.meshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
}

// The accessors are read in the order positions, normals, coordinates,
// joints and weights, then indices: the first broken one is named.
TEST(GlbLoad, JointsAndWeightsAreReadBeforeTheIndices) {
    Fixture f;
    tg::Writer w;
    w.picture(tiny_png());
    w.material("m", 0);
    w.add("nodes", Json{{"name", "root"}});
    w.add("nodes", Json{{"mesh", 0}});
    w.add("skins", Json{{"joints", {0}}});
    Json p = primitive(w, {0, 0, 0, 1, 0, 0, 0, 1, 0}, 0);
    // The unknown type breaks this accessor, and the indices below are broken too because they
    // have no count. Only the order of reading decides which of the two errors comes out; indices
    // read first would give "accessor without count".
    p["attributes"]["JOINTS_0"] = w.add("accessors", Json{{"count", 3}, {"type", "MAT9"}, {"componentType", 5121}});
    p["attributes"]["WEIGHTS_0"] = w.accessor(std::vector<double>(12, 0.25), "VEC4");
    p["indices"] = w.add("accessors", Json{{"type", "SCALAR"}, {"componentType", 5125}});
    w.add("meshes", Json{{"primitives", {p}}});
    auto loaded = f.load(f.put(w));
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().text().find("accessor type"), std::string::npos) << loaded.error().text();
}

// Target names choose the channel: the digits after "morph" are its number, and a target whose
// name gives none is listed in the report by name.
TEST(GlbLoad, MorphTargets) {
    Fixture f;
    tg::Writer w;
    w.picture(tiny_png());
    w.material("m", 0);
    Json p = primitive(w, {0, 0, 0, 1, 0, 0, 0, 1, 0}, 0);
    // The first two targets both mean channel 3, the third moves a vertex by only 5e-8, the fourth
    // is sparse with no base, and the last has a name without a channel.
    p["targets"] = Json::array({Json{{"POSITION", w.accessor({1, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC3")}},
                                Json{{"POSITION", w.accessor({0, 0, 0, 0, 2, 0, 0, 0, 0}, "VEC3")}},
                                Json{{"POSITION", w.accessor({5e-8, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC3")}},
                                Json{{"POSITION", w.sparse(3, {}, {2}, {0, 0, 4}, "VEC3")}},
                                Json{{"POSITION", w.accessor({1, 1, 1, 0, 0, 0, 0, 0, 0}, "VEC3")}}});
    w.add("meshes", Json{{"primitives", {p}}, {"extras", {{"targetNames", {"morph03", "morph3", "morph4", "morph+5", "Face"}}}}});
    auto loaded = f.load(f.put(w));
    ASSERT_TRUE(loaded) << loaded.error().text();
    const auto& morphs = loaded->model.meshes[0].morphs;
    // Only channels 3 and 5 remain, since channel 4 has no movement large enough to keep. The
    // report's count of 3 is therefore not the number of channels stored in the mesh.
    ASSERT_EQ(morphs.size(), 2u);
    // The later target replaces the earlier one rather than adding to it: the first target's move
    // of vertex 0 is gone. Only vertices that move are stored.
    EXPECT_EQ(morphs.at(3), (std::vector<zvk_assets::model::MorphDelta>{{1, {0, 2, 0}}}));
    EXPECT_EQ(morphs.at(5), (std::vector<zvk_assets::model::MorphDelta>{{2, {0, 0, 4}}}));
    EXPECT_EQ(loaded->report.morph_targets, 3u);
    EXPECT_EQ(loaded->report.unnamed_morph_targets, (std::vector<std::string>{"Face"}));

    // The prefix is matched with its case, a plus sign and leading zeros are accepted, and nothing
    // may follow the digits. 65535 is the largest channel that fits; 65536 is refused instead of
    // wrapping to 0.
    struct Name {
        const char* text;
        std::optional<std::uint16_t> channel;
    } names[] = {{"morph07", 7}, {"morph+5", 5}, {"morph", {}}, {"morph-1", {}},
                 {"morph65535", 65535}, {"morph65536", {}}, {"Morph1", {}}, {"morph1x", {}}};
    for (const Name& n : names) EXPECT_EQ(glb::morph_channel(n.text), n.channel) << n.text;
}

// Covers which primitives survive, how strips and fans become triangle lists, and how faults of a
// whole file are worded.
TEST(GlbLoad, MaterialsModesAndFileFaults) {
    Fixture f;
    tg::Writer w;
    w.picture(tiny_png());
    w.material("shown", 0, true);
    w.material("undrawn", std::nullopt);
    // Mode 5 is a triangle strip. Its second triangle comes out as 1, 3, 2 and not 1, 2, 3,
    // because each odd triangle of a strip has its winding turned.
    Json strip = primitive(w, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 0);
    strip["mode"] = 5;
    // Mode 6 is a triangle fan. Material 7 does not exist, yet the primitive is kept with that
    // number and counts as one-sided.
    Json fan = primitive(w, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 7);
    fan["mode"] = 6;
    // Mode 1 is lines, which have no triangles to import; the primitive is named in the report by
    // mesh, place and mode.
    Json lines = primitive(w, {0, 0, 0, 1, 0, 0}, 0);
    lines["mode"] = 1;
    // The primitive with nothing but material 1 has no positions and still causes no error, so the
    // missing picture drops it before its attributes are looked at. Two primitives use that
    // material, but the report names it once.
    w.add("meshes", Json{{"primitives", {strip, primitive(w, {0, 0, 0}, 1), fan, lines, Json{{"material", 1}},
                                          primitive(w, std::vector<double>(15, 0.0), std::nullopt)}}});
    auto loaded = f.load(f.put(w));
    ASSERT_TRUE(loaded) << loaded.error().text();
    const auto& meshes = loaded->model.meshes;
    ASSERT_EQ(meshes.size(), 3u);
    // A list's indices are not cut to whole triangles: 15 numbers are five vertices and give five
    // indices.
    EXPECT_EQ(meshes[2].indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(meshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_TRUE(meshes[0].two_sided);
    EXPECT_EQ(meshes[1].indices, (std::vector<std::uint32_t>{1, 2, 0, 2, 3, 0}));
    EXPECT_EQ(meshes[1].material, 7u);
    EXPECT_FALSE(meshes[1].two_sided);
    EXPECT_EQ(loaded->report.untextured_materials, (std::vector<std::string>{"undrawn"}));
    EXPECT_EQ(loaded->report.dropped_primitives, (std::vector<std::string>{"mesh 0 primitive 3 mode 1"}));
    // There is no skin in this file, so the model carries no skeleton although one was read.
    EXPECT_FALSE(loaded->model.skeleton.has_value());

    tg::Writer no_pos;
    no_pos.add("meshes", Json{{"primitives", {Json{{"attributes", Json::object()}}}}});
    const std::string np = f.put(no_pos, "np.glb");
    EXPECT_EQ(f.load(np).error().text(), np + ": primitive without POSITION");

    tg::Writer draco;
    // Required extensions are checked when the file is opened, a step the imports share, so the
    // skinned and scenery imports must give the same text.
    draco.doc["extensionsRequired"] = {"KHR_draco_mesh_compression"};
    const std::string dp = f.put(draco, "d.glb");
    EXPECT_EQ(f.load(dp).error().text(), dp + ": extension KHR_draco_mesh_compression is required and not supported");
    EXPECT_EQ(glb::load_scenery(dp).error().text(), f.load(dp).error().text());

    // A skinless file still needs a skeleton that parses.
    f.dir.write("data/body.skl", std::vector<std::uint8_t>{1, 2, 3});
    // The error starts with the skeleton's name and not the GLB path, which shows which of the two
    // inputs was at fault.
    const auto bad_skl = f.load(f.put(tg::Writer{}, "e.glb"));
    ASSERT_FALSE(bad_skl);
    EXPECT_EQ(bad_skl.error().text().rfind("body.skl: ", 0), 0u) << bad_skl.error().text();
    EXPECT_FALSE(f.load((f.dir.path() / "missing.glb").string()));
}

// A scenery node with a one-triangle mesh of its own at x = `tag`.
std::size_t tagged_mesh(tg::Writer& w, double tag) {
    // The three vertices share the same x, so the first position alone tells which mesh was placed
    // and how far its node moved it.
    return w.add("meshes", Json{{"primitives", {primitive(w, {tag, 0, 0, tag, 1, 0, tag, 0, 1}, 0)}}});
}

// Nodes are taken from the end of a list of pending ones. Roots 0 and 1 give B first; its children
// 2 and 3 then go on top, so B2 comes before B1, and A comes last.
TEST(GlbScenery, WalkOrderTransformsAndCycles) {
    tg::Writer w;
    w.picture(tiny_png());
    w.material("s", 0);
    // A = 0, B = 1, B1 = 2, B2 = 3; B1 also points back at B.
    w.add("nodes", Json{{"mesh", tagged_mesh(w, 1)}});
    // The quaternion is not of unit length but has only a w part, so it turns nothing and B stays
    // at x = 2.
    w.add("nodes", Json{{"mesh", tagged_mesh(w, 2)}, {"children", {2, 3}}, {"rotation", {0, 0, 0, 2}}});
    // A translation with two numbers is ignored, which leaves B1 at x = 3. Its child B has been
    // visited already and is not placed again; without that check the walk would never end.
    w.add("nodes", Json{{"mesh", tagged_mesh(w, 3)}, {"children", {1}}, {"translation", {10, 0}}});
    // A matrix takes precedence over the separate translation: 4 + 100 gives 104, where adding the
    // 5 would give 109.
    w.add("nodes", Json{{"mesh", tagged_mesh(w, 4)}, {"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1}},
                        {"translation", {5, 5, 5}}});
    w.doc["scenes"] = Json::array({Json{{"nodes", {0, 1}}}});
    zvk_testing::TempDir dir;
    auto loaded = glb::load_scenery(dir.write("s.glb", w.finish()).string());
    ASSERT_TRUE(loaded) << loaded.error().text();
    std::vector<float> xs;
    for (const auto& mesh : loaded->model.meshes) xs.push_back(mesh.positions[0][0]);
    EXPECT_EQ(xs, (std::vector<float>{2, 104, 3, 1}));
    // Scenery counts each placed vertex as skinned, here four meshes of three vertices.
    EXPECT_EQ(loaded->report.skinned_vertices, 12u);
}

// A thousand nodes placing one mesh of a thousand vertices: a file of tens
// of kilobytes that would make a million vertices.
TEST(GlbScenery, ImportsAreHeldToABudgetOfTheFilesSize) {
    // Each node adds only a few bytes of JSON but a full copy of the mesh to the model, so the
    // output can grow far faster than the file.
    const auto scenery = [](std::size_t nodes) {
        tg::Writer w;
        w.picture(tiny_png());
        w.material("s", 0);
        w.add("meshes", Json{{"primitives", {primitive(w, std::vector<double>(3000, 1.0), 0)}}});
        Json roots = Json::array();
        for (std::size_t i = 0; i < nodes; ++i) roots.push_back(w.add("nodes", Json{{"mesh", 0}}));
        w.doc["scenes"] = Json::array({Json{{"nodes", roots}}});
        return w.finish();
    };
    zvk_testing::TempDir dir;
    // Ten placements make 10,000 vertices, which the budget must still allow.
    const std::string fair = dir.write("fair.glb", scenery(10)).string();
    auto loaded = glb::load_scenery(fair);
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(loaded->model.meshes.size(), 10u);

    // The same mesh placed a thousand times must end in an error naming the file, not in a model
    // of a million vertices.
    const std::string many = dir.write("many.glb", scenery(1000)).string();
    auto refused = glb::load_scenery(many);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text().starts_with(many + ": ")) << refused.error().text();
    EXPECT_NE(refused.error().text().find("vertices and indices"), std::string::npos) << refused.error().text();
}

// Checks that a node's scale reaches positions and normals, that its translation reaches positions
// only, and that normals have unit length again afterwards.
TEST(GlbScenery, NormalsUnderNonUniformScale) {
    tg::Writer w;
    w.picture(tiny_png());
    w.material("s", 0, true);
    w.material("bare", std::nullopt);
    Json p = primitive(w, {0, 0, 0, 1, 0, 0, 0, 1, 0}, 0);
    p["attributes"]["NORMAL"] = w.accessor({1, 1, 0, 0, 0, 1, 1, 0, 0}, "VEC3");
    // Only the first primitive is kept. The second has a material without a picture and is
    // reported by its name; the third has no material, so there is no name to report.
    w.add("meshes", Json{{"primitives", {p, primitive(w, {0, 0, 0}, 1), primitive(w, {0, 0, 0}, std::nullopt)}}});
    w.add("nodes", Json{{"mesh", 0}, {"scale", {2, 0.5, 1}}, {"translation", {0, 0, 3}}});
    w.doc["scenes"] = Json::array({Json{{"nodes", {0}}}});
    zvk_testing::TempDir dir;
    auto loaded = glb::load_scenery(dir.write("s.glb", w.finish()).string());
    ASSERT_TRUE(loaded) << loaded.error().text();
    ASSERT_EQ(loaded->model.meshes.size(), 1u);
    const auto& mesh = loaded->model.meshes[0];
    EXPECT_TRUE(mesh.two_sided);
    // Scale comes before translation: (1, 0, 0) becomes (2, 0, 0) and then (2, 0, 3).
    EXPECT_EQ(mesh.positions[1], (zvk_assets::model::Vec3{2, 0, 3}));
    for (const auto& n : *mesh.normals) {
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-6);
    }
    // (1, 1, 0) is scaled to (2, 0.5, 0), whose length is the root of 4.25. Had the translation
    // been added, the length would be greater.
    EXPECT_NEAR((*mesh.normals)[0][0], 2 / std::sqrt(4.25), 1e-6);
    EXPECT_EQ(loaded->report.untextured_materials, (std::vector<std::string>{"bare"}));

    // A zero quaternion has no direction and cannot be normalised, and a scale needs three
    // numbers. Both are ignored, which leaves the identity.
    const auto identity = glb::node_matrix(Json{{"rotation", {0, 0, 0, 0}}, {"scale", {3}}});
    EXPECT_EQ(identity, (glb::Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

// Bones with nothing but names, in index order. The clip import takes a skeleton directly, so
// these tests need no skeleton file.
zvk_formats::skl::Skeleton skeleton(std::vector<std::string> names) {
    zvk_formats::skl::Skeleton s;
    for (auto& n : names) {
        zvk_formats::skl::Bone b{};
        b.name = n;
        s.bones.push_back(b);
    }
    return s;
}

// Checks the stock clip's key times as whole frames and its rotations as Euler angles in radians,
// then the two angle helpers by themselves.
TEST(GlbClips, RatesFramesAndAngles) {
    zvk_testing::TempDir dir;
    auto clips = glb::load_clips(dir.write("c.glb", tg::sample_model().finish()).string(), skeleton({"root", "Arm"}));
    ASSERT_TRUE(clips) << clips.error().text();
    ASSERT_EQ(clips->size(), 1u);
    const auto& c = (*clips)[0];
    EXPECT_EQ(c.name, "wave");
    EXPECT_EQ(c.rate, 25.0f);
    // The length is the number of the last frame, not the count of frames: keys at 0, 1 and 2 give
    // 2.
    EXPECT_EQ(c.length, 2u);
    ASSERT_EQ(c.rotations.size(), 1u);
    EXPECT_EQ(c.rotations[0].times, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(c.rotations[0].bone, 1);
    EXPECT_NEAR(c.rotations[0].keys[1][2], std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(c.rotations[0].keys[2][2], std::numbers::pi, 1e-6);
    EXPECT_EQ(c.translations[0].keys[2], (std::array<double, 3>{0, 3, 0}));

    // The arguments are x, y, z, w; 0.7071068 is the sine and cosine of 45 degrees, so this is a
    // quarter turn about z.
    const auto z = glb::quaternion_to_euler(0, 0, 0.7071068, 0.7071068);
    EXPECT_NEAR(z[0], 0, 1e-9);
    EXPECT_NEAR(z[2], std::numbers::pi / 2, 1e-6);
    // At a quarter turn about y, x and z turn about the same axis and cannot be told apart, so
    // both are set to exactly 0. The sine is near 1 here, where a little rounding moves the angle
    // a lot, hence the wider tolerance.
    const auto y = glb::quaternion_to_euler(0, 0.7071068, 0, 0.7071068);
    EXPECT_NEAR(y[1], std::numbers::pi / 2, 1e-3);
    EXPECT_EQ(y[0], 0);
    EXPECT_EQ(y[2], 0);
    // From 3.1 to -3.1 is a step of -6.2, more than half a turn, so one full turn is added and the
    // key becomes about 3.183. The 1e9 shows that a key many turns away is also brought within
    // half a turn of the one before.
    std::vector<std::array<double, 3>> keys{{3.1, 0, 0}, {-3.1, 0, 1e9}};
    glb::unwrap(keys);
    EXPECT_NEAR(keys[1][0], -3.1 + 2 * std::numbers::pi, 1e-12);
    EXPECT_LE(std::abs(keys[1][2]), std::numbers::pi + 1e-6);
}

// A clip has one frame rate for its channels, taken from the closest spacing of keys, and a
// channel may affect it without being kept itself.
TEST(GlbClips, OneRatePerClipSingleKeysAndSplines) {
    tg::Writer w;
    w.add("nodes", Json{{"name", "hip"}});
    w.add("nodes", Json{{"name", "other"}});
    w.add("skins", Json{{"joints", {0, 1}}});
    const auto slow = w.accessor({0, 1.0 / 30, 2.0 / 30}, "SCALAR");
    const auto fast = w.accessor({0, 0.01}, "SCALAR");
    // The channel with this one key at 5 seconds is left out; at 30 frames a second it would have
    // stretched the clip to frame 150.
    const auto single = w.accessor({5}, "SCALAR");
    const auto moves = w.accessor({0, 0, 0, 1, 1, 1, 2, 2, 2}, "VEC3");
    // in-tangent, value, out-tangent per key
    const auto spline = w.accessor({9, 9, 9, 0, 0, 0, 8, 8, 8, 9, 9, 9, 1, 0, 0, 8, 8, 8, 9, 9, 9, 2, 0, 0, 8, 8, 8}, "VEC3");
    auto channel = [](int sampler, int node, const char* path) {
        return Json{{"sampler", sampler}, {"target", {{"node", node}, {"path", path}}}};
    };
    // Of three channels one survives: the second has a single key, and the third moves a node
    // whose name matches no bone. The spline keeps only the middle value of each three.
    w.add("animations", Json{{"samplers", {Json{{"input", slow}, {"output", spline}, {"interpolation", "CUBICSPLINE"}},
                                           Json{{"input", single}, {"output", moves}}}},
                             {"channels", {channel(0, 0, "translation"), channel(1, 0, "translation"),
                                           channel(0, 1, "translation")}}});
    // The scale channel yields no track, but its step of 0.01 sets the rate to 100. The slow keys
    // then fall on 3.33 and 6.67 and are rounded to frames 3 and 7.
    w.add("animations", Json{{"name", "mixed"},
                             {"samplers", {Json{{"input", slow}, {"output", moves}}, Json{{"input", fast}, {"output", moves}}}},
                             {"channels", {channel(0, 0, "translation"), channel(1, 0, "scale")}}});
    zvk_testing::TempDir dir;
    auto clips = glb::load_clips(dir.write("c.glb", w.finish()).string(), skeleton({"Hip", "HIP"}));
    ASSERT_TRUE(clips) << clips.error().text();
    ASSERT_EQ(clips->size(), 2u);
    const auto& first = (*clips)[0];
    EXPECT_EQ(first.rate, 30.0f);
    EXPECT_EQ(first.length, 2u);
    ASSERT_EQ(first.translations.size(), 1u);
    // Both bones are "hip" in lower case, and the later one wins.
    EXPECT_EQ(first.translations[0].bone, 1);
    EXPECT_EQ(first.translations[0].keys, (std::vector<std::array<double, 3>>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    const auto& mixed = (*clips)[1];
    EXPECT_EQ(mixed.rate, 100.0f);
    EXPECT_EQ(mixed.translations[0].times, (std::vector<std::uint32_t>{0, 3, 7}));
    EXPECT_EQ(mixed.length, 7u);
    EXPECT_TRUE(mixed.rotations.empty());

    // A clip with neither skin nor channels is still returned, with 30 as its rate because there
    // are no keys to take one from.
    tg::Writer skinless;
    skinless.add("animations", Json{{"name", "a"}});
    auto none = glb::load_clips(dir.write("n.glb", skinless.finish()).string(), skeleton({"x"}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 1u);
    EXPECT_EQ((*none)[0].rate, 30.0f);
}

}  // namespace

#include <filesystem>

#include "testing/run_command.hpp"

namespace {

// The writer's well-formed files, the unusual ones included, against the
// format's own validator.
TEST(GlbWriter, FilesPassTheValidator) {
    // The validator is an optional tool on a developer's machine, so its absence skips the test,
    // but where it is required a skip would hide the gap and the test fails instead.
    if (!std::filesystem::exists(ZVK_GLTF_VALIDATOR "/gltf-validator")) {
        if (zvk_testing::gltf_validator_required()) FAIL() << "gltf-validator is not installed in CI";
        GTEST_SKIP() << "gltf-validator is not installed (scripts/install-gltf-validator)";
    }
    zvk_testing::TempDir dir;
    std::vector<std::string> files;
    files.push_back(dir.write("sample.glb", tg::sample_model().finish()).string());

    tg::Writer w = tg::sample_model(4, 2);
    // Without indices the strip runs over the vertices in order, and n vertices give n - 2
    // triangles.
    w.doc["meshes"][0]["primitives"][0].erase("indices");
    w.doc["meshes"][0]["primitives"][0]["mode"] = 5;
    w.doc["materials"][0]["doubleSided"] = true;
    w.doc["animations"][0]["samplers"][1]["interpolation"] = "CUBICSPLINE";
    // A cubic spline stores in-tangent, value and out-tangent for each key, so three keys need
    // nine vectors. The middle ones are (0, 1, 0), (0, 2, 0) and (0, 3, 0).
    w.doc["animations"][0]["samplers"][1]["output"] =
        w.accessor({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0}, "VEC3");
    // With no base, vertices outside the index list have a delta of zero, so only 1 and 3 may
    // appear in the imported morph.
    w.doc["meshes"][0]["primitives"][0]["targets"][0]["POSITION"] = w.sparse(4, {}, {1, 3}, {0.5, 0, 0, 0.5, 0, 0}, "VEC3");
    Json fan{{"attributes", {{"POSITION", w.accessor({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3")},
                             {"NORMAL", w.accessor({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")},
                             {"TEXCOORD_0", w.accessor({0, 0, 1, 0, 1, 1, 0, 1}, "VEC2")}}},
             {"mode", 6}, {"material", 0}};
    // Unlike the strip's target, this one has a base of explicit zeros under its sparse values, so
    // both forms reach the validator.
    fan["targets"] = Json::array({Json{{"POSITION", w.sparse(4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {2}, {0, 0, 1}, "VEC3")}}});
    w.add("meshes", Json{{"primitives", {fan}}, {"extras", {{"targetNames", {"morph02"}}}}});
    w.add("nodes", Json{{"mesh", 1}, {"scale", {2, 1, 1}}});
    w.doc["scenes"][0]["nodes"].push_back(3);
    std::vector<std::uint8_t> jpeg_rgb(4 * 4 * 3, 120);
    w.material("photo", w.picture(tg::encode_jpeg(4, 4, 3, jpeg_rgb), "image/jpeg"));
    files.push_back(dir.write("unusual.glb", w.finish()).string());

    tg::Writer draco;
    // glTF wants a required extension listed as used too, or the validator would reject the file.
    draco.doc["extensionsUsed"] = {"KHR_draco_mesh_compression"};
    draco.doc["extensionsRequired"] = {"KHR_draco_mesh_compression"};
    files.push_back(dir.write("draco.glb", draco.finish()).string());

    // The files go to one run of the validator, so a single exit status stands for them together
    // and the output shows which one failed.
    std::string command = "NODE_PATH='" ZVK_GLTF_VALIDATOR "' node '" ZVK_GLTF_VALIDATE_JS "'";
    for (const auto& f : files) command += " '" + f + "'";
    const auto result = zvk_testing::run_command(command);
    EXPECT_EQ(result.status, 0) << result.output;

    // What the import makes of the unusual file.
    auto vfs_dir = Fixture{};
    auto loaded = vfs_dir.load(files[1]);
    ASSERT_TRUE(loaded) << loaded.error().text();
    const auto& strip = loaded->model.meshes[0];
    EXPECT_EQ(strip.indices.size(), 6u);  // 4 vertices, 2 triangles
    EXPECT_TRUE(strip.two_sided);
    EXPECT_EQ(strip.morphs.at(1), (std::vector<zvk_assets::model::MorphDelta>{{1, {0.5f, 0, 0}}, {3, {0.5f, 0, 0}}}));
    EXPECT_EQ(loaded->model.meshes[1].indices, (std::vector<std::uint32_t>{1, 2, 0, 2, 3, 0}));
    auto clips = glb::load_clips(files[1], skeleton({"root", "arm"}));
    ASSERT_TRUE(clips);
    // Nine stored vectors come down to three keys once the tangents are left out.
    EXPECT_EQ((*clips)[0].translations[0].keys.size(), 3u);
    EXPECT_EQ((*clips)[0].translations[0].keys[2], (std::array<double, 3>{0, 3, 0}));
}

}  // namespace
