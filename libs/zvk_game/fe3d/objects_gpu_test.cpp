// The front end's 3-D objects on the GPU: which resources load, the cache
// by object key (failures kept, new files loaded afresh), the frame's
// models in placement order, and the card album's picture laid onto
// "card_window" and taken off again.

#include <sstream>

#include <gtest/gtest.h>

#include "testing/game_data/shapes.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe3d/objects.hpp"
#include "zvk_render/offscreen.hpp"

namespace {

namespace fe3d = zvk_game::fe3d;
namespace gd = zvk_testing::game_data;

// Every object and direct load uses this one script; the fixture's resource tables are filled by
// id.
constexpr std::uint32_t kScript = 0x5151;
constexpr std::uint32_t kSize = 32;

// A two-sided square of side 2 facing z, textured `texture`.
std::vector<std::uint8_t> square(const std::string& texture) {
    auto draw = gd::quad(2, 0, 2, 1, 0);
    draw.flags |= 1u << 21;
    return zvk_testing::fpm::write(gd::model_of({texture}, {draw}));
}

// Builds a small game folder on disk, opens it as the file system and maps resource ids 1 to 6
// onto its files. Tests then call `load` directly or fill a draw list for `prepare`.
class Fe3dObjects : public zvk_render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal failure in the base `SetUp` returns only from that function, so it has to be
        // checked here.
        if (HasFatalFailure()) return;
        // The capital extension exercises the case-blind check for model files.
        dir.write("frontend/m/box.FPM", square("red"));
        dir.write("frontend/m/other.fpm", square("red"));
        // Both colours of each bank are equal, so a sampled pixel does not depend on where in the
        // texture it falls.
        dir.write("frontend/m/red.fsh", gd::check_bank("red", {220, 30, 30, 255}, {220, 30, 30, 255}));
        // The name matches the material that `lay_cards` looks for. Its own texture is mostly blue
        // and the card's mostly green, which lets the centre pixel tell them apart.
        dir.write("frontend/m/card.fpm", square("card_window"));
        dir.write("frontend/m/card_window.fsh", gd::check_bank("cwin", {30, 30, 220, 255}, {30, 30, 220, 255}));
        dir.write("frontend/Cards/c7.fsh", gd::check_bank("c7", {30, 220, 30, 255}, {30, 220, 30, 255}));
        // The extension is right and the contents are not, so this gets past the name check and
        // fails in the model loader.
        dir.write("frontend/m/bad.fpm", std::string_view("not a model"));
        dir.write("frontend/m/clip.fas", std::string_view("not a clip set"));
        dir.write("frontend/m/bank.fsh", gd::check_bank("bank", {1, 2, 3, 255}, {1, 2, 3, 255}));
        auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        data = std::move(*vfs);
        make_renderer();
        const std::pair<std::uint32_t, std::string> files[] = {
            {1, "frontend/m/box.FPM"}, {2, "frontend/m/other.fpm"}, {3, "frontend/m/bad.fpm"},
            {4, "frontend/m/clip.fas"}, {5, "frontend/m/bank.fsh"},  {6, "frontend/m/card.fpm"}};
        for (const auto& [id, path] : files) {
            resources.choices[id] = {id};
            resources.paths[id] = path;
        }
        fe = zvk_vrell::frontend::FrontEnd::create();
    }
    void TearDown() override {
        // Releases the GPU models before the base teardown; as a member, `objects` would otherwise
        // live until the fixture's destructor.
        objects = {};
        RenderTest::TearDown();
    }

    fe3d::Loaded* load(std::uint64_t key, std::uint32_t resource) {
        return objects.load(gpu, *renderer, *data, resources, none, key, kScript, resource, log);
    }
    // Returns the object's index, which is the key used by the draw list and by `objects.loaded`.
    // For a puppet the ids are the clip file, then the model file.
    std::size_t add_object(std::vector<std::uint32_t> resource_ids) {
        zvk_vrell::layer::Object o;
        o.layer_hash = kScript;
        o.data = std::move(resource_ids);
        fe.objects.push_back(std::move(o));
        return fe.objects.size() - 1;
    }
    // Empties the log as it reads it, so each check sees only the lines written since the last
    // one.
    std::string take_log() {
        std::string out = log.str();
        log.str("");
        return out;
    }

    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> data;
    zvk_assets::frontend::Resources resources;
    zvk_vrell::frontend::FrontEnd fe;
    fe3d::Objects objects;
    std::ostringstream log;
    const fe3d::PackageTest none = [](std::string_view) { return false; };
};

// `kept` separates the two kinds of null: a file that is no model leaves no entry, while a broken
// model leaves an empty one.
TEST_F(Fe3dObjects, OnlyModelFilesLoadAndOnlyTriedModelsAreKept) {
    struct Case {
        std::string name;
        std::uint32_t resource;
        bool loads;
        bool kept;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"a model in capitals", 1, true, true, ""},
        {"a clip set", 4, false, false, ""},
        {"a texture bank", 5, false, false, ""},
        {"no such resource", 99, false, false, ""},
        {"a broken model", 3, false, true, "front-end model frontend/m/bad.fpm: "},
    };
    std::uint64_t key = 10;
    for (const Case& c : cases) {
        // A fresh key for each case, 11 to 15, keeps one case's cached entry from answering the
        // next.
        ++key;
        EXPECT_EQ(load(key, c.resource) != nullptr, c.loads) << c.name;
        EXPECT_EQ(objects.loaded.count(key), c.kept ? 1u : 0u) << c.name;
        const std::string told = take_log();
        // Only the start is compared, since the loader's own error text follows it.
        EXPECT_EQ(told.substr(0, c.log.size()), c.log) << c.name << ": " << told;
        // An empty prefix matches any text, so silent cases need this exact check.
        if (c.log.empty()) {
            EXPECT_EQ(told, "") << c.name;
        }
    }
    EXPECT_TRUE(objects.index.has_value());
}

TEST_F(Fe3dObjects, CachedByKeyFailuresKeptNewFilesLoadedAfresh) {
    fe3d::Loaded* first = load(1, 1);
    ASSERT_NE(first, nullptr);
    // The same address shows that the cached entry was returned. It also survives the insertion of
    // key 2 below, because an unordered map does not move its elements.
    EXPECT_EQ(load(1, 1), first);
    EXPECT_EQ(first->path, "frontend/m/box.FPM");

    // Two objects showing one file have two models.
    fe3d::Loaded* twin = load(2, 1);
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(&twin->model, &first->model);

    // The same object on a later screen shows another file.
    fe3d::Loaded* again = load(1, 2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->path, "frontend/m/other.fpm");

    // A failure is told once and kept, even when the file changes.
    EXPECT_EQ(load(3, 3), nullptr);
    EXPECT_NE(take_log(), "");
    EXPECT_EQ(load(3, 3), nullptr);
    // Resource 1 is a good model, yet key 3 already holds a failure, so it is not tried.
    EXPECT_EQ(load(3, 1), nullptr);
    EXPECT_EQ(take_log(), "");
}

// Five items are listed and two are drawn: the clip file is no model, key 999 has no object, and
// one puppet has no root.
TEST_F(Fe3dObjects, PrepareGivesModelsThenPuppetsAndPlacesThem) {
    const std::size_t plain = add_object({});
    const std::size_t clip = add_object({});
    // Its second resource is a good model, so only the missing root can keep it from being loaded.
    const std::size_t rootless = add_object({4, 1});
    const std::size_t unposed = add_object({4, 2});  // its clip set does not read
    zvk_vrell::draw::DrawList list;
    zvk_vrell::draw::Model m;
    m.object = plain;
    m.resource = 1;
    m.pos = {1, 2, 3, 1};
    list.models.push_back(m);
    m.object = clip;
    m.resource = 4;
    list.models.push_back(m);
    zvk_vrell::draw::Puppet p;
    p.object = rootless;
    p.pose = zvk_anim::pose::Pose{};
    list.puppets.push_back(p);
    // `p` still carries the pose set above, so this puppet does try its clip file, fails to read
    // it and falls back to the rest pose.
    p.object = unposed;
    p.root_tag = 1;
    p.root_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    list.puppets.push_back(p);
    m.object = 999;  // no such object
    list.models.push_back(m);

    const auto drawn = objects.prepare(gpu, *renderer, *data, resources, none, list, fe, log);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], &objects.loaded.at(plain)->model);
    EXPECT_EQ(drawn[1], &objects.loaded.at(unposed)->model);
    // Exact equality holds because an object without a rig is given its root unchanged.
    EXPECT_EQ(drawn[0]->placement, list.models[0].world());
    EXPECT_EQ(drawn[1]->placement, p.root_matrix);
    EXPECT_EQ(objects.loaded.count(rootless), 0u);
    // The clip set was tried once and is kept as failed.
    ASSERT_EQ(objects.rigs.count("frontend/m/clip.fas"), 1u);
    EXPECT_FALSE(objects.rigs.at("frontend/m/clip.fas").has_value());
    // An unreadable clip file is not reported.
    EXPECT_EQ(take_log(), "");
}

TEST_F(Fe3dObjects, CardPictureIsLaidWhenItChangesAndTakenOffOnce) {
    ASSERT_NE(load(1, 6), nullptr);
    auto target = zvk_render::Offscreen::create(device, kSize, kSize);
    const zvk_render::Camera camera{{0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 0.5f, 0.1f, 100.0f};
    // Draws the model and returns the red, green and blue of the middle pixel. The model is looked
    // up on each call, so the current entry is drawn.
    const auto centre = [&] {
        const zvk_render::GpuModel* list[] = {&objects.loaded.at(1)->model};
        target.render(gpu, *renderer, camera, list);
        auto rgba = target.read_rgba(gpu);
        EXPECT_TRUE(rgba) << rgba.error();
        // Four bytes per pixel, row by row: (16 * 32 + 16) * 4 = 2112.
        const std::size_t at = (kSize / 2 * kSize + kSize / 2) * 4;
        return rgba ? std::array<int, 3>{(*rgba)[at], (*rgba)[at + 1], (*rgba)[at + 2]} : std::array<int, 3>{};
    };
    const auto lay = [&](std::optional<std::pair<std::string, std::string>> request) {
        objects.lay_cards(gpu, *renderer, *data, resources, request, log);
    };
    const auto own = centre();
    // Channels are compared with each other, not with the written colours, since rendering may
    // change the exact values.
    EXPECT_LT(own[1], std::max(own[0], own[2])) << "the window's own picture is not green";

    lay(std::pair<std::string, std::string>{"FE_Cards", "c7"});
    ASSERT_TRUE(objects.card);
    EXPECT_EQ(objects.card->picture, "frontend/Cards/c7.fsh");
    EXPECT_EQ(objects.loaded.at(1)->card_applied, std::optional<std::string>("frontend/Cards/c7.fsh"));
    const auto carded = centre();
    EXPECT_GT(carded[1], std::max(carded[0], carded[2])) << "the card's green";

    lay(std::nullopt);
    // `std::in_place` sets the outer optional around an empty inner one: laid, with the material's
    // own texture. A plain empty value would mean never laid.
    EXPECT_EQ(objects.loaded.at(1)->card_applied, std::optional<std::optional<std::string>>(std::in_place));
    EXPECT_EQ(centre(), own);

    // A picture the resources lack: told once while the request stays.
    lay(std::pair<std::string, std::string>{"FE_Cards", "c8"});
    lay(std::pair<std::string, std::string>{"FE_Cards", "c8"});
    // Exactly one line for two calls, as the second finds its request already cached.
    EXPECT_EQ(take_log(), "Skyhoop card texture c8 of FE_Cards: not found\n");
    EXPECT_EQ(centre(), own);
}

}  // namespace
