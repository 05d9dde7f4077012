// The viewer's and the shot's scene: which clip plays, at which frame, and
// the messages loading ends with, on the small test model's data.

#include <cmath>
#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/fas_writer.hpp"
#include "testing/flyer_data.hpp"
#include "testing/fpm_writer.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/glb_writer.hpp"
#include "testing/sfa_writer.hpp"
#include "testing/temp_dir.hpp"
#include "testing/viewer_data.hpp"
#include "zvk_game/tools/scene.hpp"

namespace {

using zvk_game::Scene;

// Names inside the temporary folder that the vfs opens. Messages repeat them as given, so the
// tests build their expected text from the same constants.
constexpr const char* kModel = "root/csmodels/testbot/testbot.fpm";
constexpr const char* kSkeleton = "root/csmodels/testbot/testbot.skl";
constexpr const char* kSet = "root/Anims/testbot.fas";

// Leaves the channels empty: clip_frame and choose_clip read nothing but the name, the frame count
// and the rate.
zvk_anim::Clip clip(std::string name, std::uint32_t frames, float fps) {
    zvk_anim::Clip c;
    c.name = std::move(name);
    c.end_frame = frames;
    c.fps = fps;
    return c;
}

TEST(SceneClipFrame, LoopsBothWaysAndStaysFinite) {
    // One loop lasts 2 s. At 2.5 s the frame is 75, less 60 is 15, and at 4.5 s it is 135, less
    // 120 is 15 again; -0.5 s gives -15, plus 60 is 45, the same frame as 1.5 s.
    const auto spin = clip("SPIN", 60, 30);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        double frame;
    } cases[] = {{0, 0}, {2.5, 15}, {4.5, 15}, {-0.5, 45}, {1.5, 45}, {-2, 0}, {inf, 0}, {-inf, 0}, {std::nan(""), 0}};
    // Exact comparison holds because the finite products are whole numbers. At -2 s the remainder
    // is a negative zero, which is not below 0 and compares equal to it.
    for (const auto& c : cases) EXPECT_EQ(zvk_game::clip_frame(&spin, c.seconds), c.frame) << c.seconds;

    EXPECT_EQ(zvk_game::clip_frame(nullptr, 2.5), 0);
    const auto empty = clip("NONE", 0, 30);
    EXPECT_EQ(zvk_game::clip_frame(&empty, 2.5), 0);
    // A remainder a hair below zero must not round up to the frame count.
    const double t = zvk_game::clip_frame(&spin, -1e-17);
    // The remainder is about -3e-16, and adding 60 rounds to exactly 60 in a double. The last
    // check in clip_frame turns that into frame 0.
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 60);
}

TEST(SceneChooseClip, ByIndexThenByName) {
    // The last clip's name is a number past the end of the list, so "7" can match only by name,
    // while "4" is neither an index nor a name.
    const std::vector<zvk_anim::Clip> clips{clip("SPIN", 60, 30), clip("WAVE", 30, 30), clip("WALK", 20, 20),
                                            clip("7", 1, 1)};
    const struct {
        const char* value;
        std::optional<std::size_t> index;
    } cases[] = {{"2", 2},     {"+2", 2},       {"0", 0},    {"walk", 2}, {"Wave", 1}, {"7", 3},
                 {"4", {}},    {"-1", {}},      {" 1", {}},  {"jump", {}}, {"99999999999999999999", {}}};
    // "-1" and " 1" are not read as unsigned numbers and the twenty-digit value does not fit 32
    // bits, so all three fall through to the names and match none.
    for (const auto& c : cases) EXPECT_EQ(zvk_game::choose_clip(clips, c.value), c.index) << c.value;
}

// Gives each test its own folder of game files and a vfs opened on it. Tests that add game files
// open the vfs again before reading; glTF files go by their disk path and need no reopening.
class SceneLoad : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write(kModel, zvk_testing::viewer_data::model_bytes());
        dir.write(kSkeleton, zvk_testing::viewer_data::skeleton_bytes());
        dir.write(kSet, zvk_testing::viewer_data::animation_set_bytes());
        dir.write("root/still.fpm", still_model());
        // A well-formed set without a single clip: it parses, and the scene has to refuse it by
        // itself.
        zvk_testing::fas::Set empty;
        dir.write("root/Anims/empty.fas", zvk_testing::fas::write(empty));
        auto opened = zvk_assets::vfs::Vfs::open(dir.path());
        ASSERT_TRUE(opened) << opened.error().text();
        vfs.emplace(std::move(*opened));
        // Used by the .glb import only; read_model does not pass these two on for an .fpm word.
        args.skeleton = kSkeleton;
        args.tex_from = kModel;
    }

    static std::vector<std::uint8_t> still_model();

    // Empties the log first, so that each call's report can be compared on its own. The arguments
    // carry over from one call to the next, and a test changes only what differs.
    zvk_core::Result<Scene, std::string> read() {
        log.str("");
        return Scene::read(*vfs, args, log);
    }

    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    zvk_game::Args args;
    std::ostringstream log;
};

// One quad and no skeleton, so a scene of this model alone has nothing to pose.
std::vector<std::uint8_t> SceneLoad::still_model() {
    namespace data = zvk_testing::game_data;
    return zvk_testing::fpm::write(data::model_of({"plain"}, {data::quad(2, 0, 1, 1, 0)}));
}

TEST_F(SceneLoad, ASkinnedModelWithItsSetPlaysTheChosenClip) {
    args.words = {kModel};
    args.anim = kSet;
    auto scene = read();
    ASSERT_TRUE(scene) << scene.error();
    EXPECT_EQ(scene->skinned, 0u);
    ASSERT_TRUE(scene->rig);
    ASSERT_EQ(scene->clips.size(), 3u);
    EXPECT_EQ(scene->clips[0].end_frame, 60u);
    EXPECT_EQ(scene->clips[0].fps, 30.0f);
    // Without --clip the first clip plays.
    EXPECT_EQ(scene->current, 0u);
    EXPECT_FALSE(scene->face) << "no mesh of the test model carries morphs";
    // The whole report of an .fpm model: one summary line and one clip line, with none of the
    // import lines a .glb adds.
    EXPECT_EQ(log.str(), fmt::format("{}: 2 meshes, 2 materials (2 without texture), skeleton {}\n"
                                     "{}: 3 clips; playing 0 (SPIN)\n",
                                     kModel, kSkeleton, kSet));

    // An index, a name in another case and an index with a plus sign all pass through choose_clip;
    // the log gives the index found and the clip's own spelling of its name.
    for (const auto& [value, index, name] : {std::tuple{"2", 2u, "WALK"}, {"walk", 2u, "WALK"}, {"+1", 1u, "WAVE"}}) {
        args.clip = value;
        scene = read();
        ASSERT_TRUE(scene) << scene.error();
        EXPECT_EQ(scene->current, index) << value;
        EXPECT_TRUE(log.str().ends_with(fmt::format("{}: 3 clips; playing {} ({})\n", kSet, index, name))) << log.str();
    }
    // Three clips and none called "7", so both the index and the name fail.
    args.clip = "7";
    scene = read();
    ASSERT_FALSE(scene);
    EXPECT_EQ(scene.error(), fmt::format("no clip 7 in {}", kSet));
}

TEST_F(SceneLoad, AnimationsNeedASkinnedModelAndSomeClips) {
    // The skeleton is asked for before the set is read, so a perfectly good set still ends with
    // this message.
    args.words = {"root/still.fpm"};
    args.anim = kSet;
    auto scene = read();
    ASSERT_FALSE(scene);
    EXPECT_EQ(scene.error(), "--anim needs a skinned model");

    // A model without a skeleton may come first: the search goes on to the second word, and the
    // load gets as far as the clips.
    args.words = {"root/still.fpm", kModel};
    args.anim = "root/Anims/empty.fas";
    // The empty list is refused before --clip is looked up, so "1" gives the same message as no
    // choice at all. The choice "1" stays set for the reads below.
    for (const std::optional<std::string>& chosen : {std::optional<std::string>{}, std::optional<std::string>{"1"}}) {
        args.clip = chosen;
        scene = read();
        ASSERT_FALSE(scene);
        EXPECT_EQ(scene.error(), "root/Anims/empty.fas: no animations");
    }

    // A glTF file of no animations, read from disk.
    auto writer = zvk_testing::glb::sample_model();
    writer.doc.erase("animations");
    const auto still = dir.write("still.glb", writer.finish());
    args.anim = still.string();
    scene = read();
    ASSERT_FALSE(scene);
    EXPECT_EQ(scene.error(), still.string() + ": no animations");

    args.anim = "root/Anims/missing.fas";
    scene = read();
    ASSERT_FALSE(scene);
    // Only the name is looked for, since the rest of the text belongs to the vfs.
    EXPECT_NE(scene.error().find("missing.fas"), std::string::npos) << scene.error();
}

TEST_F(SceneLoad, AnEditedModelReportsItsImport) {
    // The ending is in capitals to show that case does not matter when the .glb route is picked.
    const auto path = dir.write("edited.GLB", zvk_testing::glb::sample_model().finish());
    args.words = {path.string()};
    // One file serves as model and as animation source; it is read once for each.
    args.anim = path.string();
    auto scene = read();
    ASSERT_TRUE(scene) << scene.error();
    EXPECT_TRUE(log.str().starts_with(fmt::format(
        "{}: edited model; heaviest-joint skinning (", path.string())))
        << log.str();
    EXPECT_NE(log.str().find("  texture from the file: skin (4x4)\n"), std::string::npos) << log.str();
    ASSERT_EQ(scene->clips.size(), 1u);
    EXPECT_EQ(scene->clips[0].name, "wave");
    EXPECT_NE(log.str().find(fmt::format("{}: 1 clips; playing 0 (wave)\n", path.string())), std::string::npos);

    // --anim still names the good file, but models load first, so the error is about the absent
    // one.
    args.words = {(dir.path() / "absent.glb").string()};
    scene = read();
    ASSERT_FALSE(scene);
    EXPECT_TRUE(scene.error().starts_with((dir.path() / "absent.glb").string() + ": ")) << scene.error();
}

// The sample model with its "arm" joint renamed "elbow", which no bone of
// the test skeleton is called, a second primitive of three vertices each
// on one joint alone, and a material "nothing" that names no game texture
// and has no picture of its own.
std::vector<std::uint8_t> reported_model() {
    auto w = zvk_testing::glb::sample_model();
    w.doc["nodes"][1]["name"] = "elbow";
    using zvk_testing::glb::Json;
    // The first two vertices rest wholly on one joint and the third by 0.95, which the report does
    // not count as blended. The total thus rises by three while the blended count stays as it was.
    // In glTF, component type 5121 is an unsigned byte and 5125 an unsigned int.
    Json attributes{
        {"POSITION", w.accessor({0, 0, 1, 1, 0, 1, 0, 1, 1}, "VEC3")},
        {"NORMAL", w.accessor({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")},
        {"TEXCOORD_0", w.accessor({0, 0, 1, 0, 0, 1}, "VEC2")},
        {"JOINTS_0", w.accessor({0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}, "VEC4", 5121)},
        {"WEIGHTS_0", w.accessor({1, 0, 0, 0, 1, 0, 0, 0, 0.95, 0.05, 0, 0}, "VEC4")}};
    w.doc["meshes"][0]["primitives"].push_back(
        Json{{"attributes", attributes}, {"indices", w.accessor({0, 1, 2}, "SCALAR", 5125)}, {"material", 0}});
    w.material("nothing", std::nullopt);
    return w.finish();
}

TEST_F(SceneLoad, AnEditedModelReportsEveryLineWithItsNumbers) {
    const auto path = dir.write("reported.glb", reported_model()).string();
    args.words = {path};
    auto scene = read();
    ASSERT_TRUE(scene) << scene.error();
    // Six of the nine vertices share their weight 0.75 to 0.25; the other
    // three lean on one joint by 0.9 or more.
    EXPECT_EQ(log.str(), fmt::format("{0}: edited model; heaviest-joint skinning (6/9 vertices have blended weights)\n"
                                     "  texture from the file: skin (4x4)\n"
                                     "  skipped (no game texture by that name): nothing\n"
                                     "  joints with no bone of that name: elbow\n"
                                     "{0}: 2 meshes, 2 materials (1 without texture), skeleton {1}\n",
                                     path, kSkeleton));
    // A joint without a bone is reported but does not stop the model from being skinned.
    EXPECT_EQ(scene->skinned, 0u);

    // Without the file's pictures the skin names no game texture either.
    args.embedded_textures = false;
    scene = read();
    ASSERT_TRUE(scene) << scene.error();
    EXPECT_NE(log.str().find("  skipped (no game texture by that name): skin, nothing\n"), std::string::npos)
        << log.str();
    EXPECT_EQ(log.str().find("texture from the file"), std::string::npos) << log.str();
}

TEST_F(SceneLoad, AStreamingSetTakesItsCompanionFile) {
    // One clip whose arm turns by the streamed samples; the folder's text
    // names the companion.
    zvk_testing::fas::Set set;
    set.anims.resize(1);
    set.anims[0].name = "STREAM";
    set.anims[0].end_frame = 3;
    set.anims[0].codecs[0].tag = zvk_testing::fas::kStreamed3;
    set.anims[0].codecs[0].streamed = {{1, 1, {}}};
    // Three samples for the one streamed channel, one for each of the clip's three frames.
    const zvk_testing::sfa::Sfa companion{3, {{{0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0.5f, -1}}}};
    const std::vector<std::uint8_t> stream = zvk_testing::sfa::write(companion);
    dir.write("root/cs/bot.fas", zvk_testing::fas::write(set));
    // Opens the vfs anew after each change to the folder, so that the next read sees the files
    // just written.
    const auto reopen = [&] {
        auto opened = zvk_assets::vfs::Vfs::open(dir.path());
        ASSERT_TRUE(opened) << opened.error().text();
        vfs.emplace(std::move(*opened));
    };
    args.words = {kModel};
    args.anim = "root/cs/bot.fas";

    // No companion named: the clip cannot be decoded.
    reopen();
    auto scene = read();
    ASSERT_FALSE(scene);
    // The set's name in front comes from read_set_clips, the rest from the decoder, which was
    // given no stream.
    EXPECT_EQ(scene.error(), "root/cs/bot.fas: Streamed3 channel needs the cutscene .sfa file");

    dir.write("root/cs/cs.txt", std::string_view("STREAMING_ANIMS_FILE = \"root/cs/bot.sfa\"\n"));
    dir.write("root/cs/bot.sfa", stream);
    reopen();
    scene = read();
    ASSERT_TRUE(scene) << scene.error();
    ASSERT_EQ(scene->clips.size(), 1u);
    EXPECT_EQ(scene->clips[0].name, "STREAM");
    ASSERT_EQ(scene->clips[0].rotations.size(), 1u);
    const zvk_formats::fas::Channel& turn = scene->clips[0].rotations[0];
    EXPECT_EQ(turn.bone, 1u);
    ASSERT_EQ(turn.keys.size(), 3u);
    // The samples are floats, so the expected values are widened from the same floats; a literal
    // 0.1 would not equal 0.1f as a double.
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(turn.keys[k][c], double(companion.channels[0][k][c])) << k;

    // A damaged companion ends with the stream parser's own text.
    dir.write("root/cs/bot.sfa", std::span(stream).first(stream.size() - 1));
    reopen();
    scene = read();
    ASSERT_FALSE(scene);
    // Here the text stands alone: read_set_clips puts no file name before a stream parser's error.
    EXPECT_EQ(scene.error(), "SFA size mismatch");
}

TEST_F(SceneLoad, TheSkinnedModelsMorphsMakeTheFace) {
    dir.write("chars/face.fpm", zvk_testing::flyer_data::face_model_bytes());
    dir.write("chars/face.skl", zvk_testing::flyer_data::skeleton_bytes());
    auto opened = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(opened);
    vfs.emplace(std::move(*opened));
    // The face is the first skinned model's, after a model of none.
    args.words = {"root/still.fpm", "chars/face.fpm"};
    auto scene = read();
    ASSERT_TRUE(scene) << scene.error();
    EXPECT_EQ(scene->skinned, 1u);
    // No --anim is given, so the face does not depend on there being any clips.
    ASSERT_TRUE(scene->face);
    EXPECT_EQ(scene->face->meshes.size(), 2u);
    EXPECT_EQ(scene->face->channels, (std::vector<zvk_game::face::Channel>{{"Jaw", 0, 3}, {"Brow", 3, 2}}));
}

TEST_F(SceneLoad, ASetForMoreBonesThanTheSkeletonIsRefused) {
    zvk_testing::fas::Set wide = zvk_testing::viewer_data::animation_set();
    // One mask of nine bits is enough to make the set claim nine bones, against the two of the
    // test skeleton.
    wide.anims[0].masks[0]->bits = 9;
    dir.write("root/Anims/wide.fas", zvk_testing::fas::write(wide));
    auto opened = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(opened);
    vfs.emplace(std::move(*opened));
    args.words = {kModel};
    args.anim = "root/Anims/wide.fas";
    auto scene = read();
    ASSERT_FALSE(scene);
    EXPECT_EQ(scene.error(), "root/Anims/wide.fas animates 9 bones; the model's skeleton has 2");
}

}  // namespace
