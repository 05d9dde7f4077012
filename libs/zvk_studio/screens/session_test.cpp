// The screen editor's session on the synthetic game data: restarts,
// undo, saving. Each test has its own copy of the data to save into.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>

#include <fmt/format.h>

#include "testing/screen_session.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_studio/screens/labels.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {
namespace {
namespace fs = std::filesystem;
namespace layouts = zvk_frontend::layouts;

class ScreenSession : public ::testing::Test {
protected:
    // The folder saves go to, with `under` the one below it in the stack; a fresh store given both
    // reads back the same layouts.
    fs::path own() const { return data.own(); }
    fs::path under() const { return data.under(); }
    // The result has no session yet: a test calls `restart` or `running` before it touches one.
    Screens make(std::string start = "boot", std::optional<fs::path> pack = {}) { return data.make(start, pack); }

    zvk_testing::ScreenData data;
    // A shorthand into `data`, which owns the folder.
    const zvk_testing::TempDir& tmp = data.tmp;
};

// Layer hashes, then object ids in the title layer; a pair of them is a table key.
constexpr std::uint32_t kTitle = 0xED148F76, kBg = 0x841DFDDE;
constexpr std::uint32_t kCrest = 0xCB, kTextId = 0xC9;
// Compared word for word after the "Not saved: " that `place` puts in front.
const std::string kNoPack = "no pack is on to save into: turn one on, or make one, in the Packs mode";

// Binary mode keeps line ends as they are on disk. A file that can't be opened reads as an empty
// string.
std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reference points into `s.session`, so it is dead once `restart` runs again.
Session& running(Screens& s) { return zvk_testing::ScreenData::running(s); }

TEST_F(ScreenSession, RestartListsTheNodesAndBuildsTheDiscOnce) {
    Screens s = make();
    s.restart();
    ASSERT_TRUE(s.session);
    EXPECT_EQ(s.status, "Started at boot");
    EXPECT_EQ(s.nodes, (std::vector<std::string>{"boot", "Title", "Menu", "Options", "Exhibition", "Training", "Saving",
                                                 "Match"}));
    // The restart itself draws one frame.
    EXPECT_EQ(s.session->frames, 1u);
    EXPECT_EQ(s.session->layer_names.at(kTitle), "title");
    EXPECT_FALSE(s.dirty());
    // The pack's added pictures are named after their own names.
    EXPECT_EQ(s.session->object_names.at(zvk_formats::flow::name_hash("Badge")), "Badge");
    // Held to compare pointers: the second start must reuse this very disc, not build an equal
    // one.
    const auto disc = s.disc;
    ASSERT_TRUE(disc);
    EXPECT_EQ(s.session->flow.host.assets, disc);

    s.start = "Menu";
    s.restart();
    ASSERT_TRUE(s.session);
    EXPECT_EQ(s.status, "Started at Menu");
    EXPECT_EQ(s.disc, disc);

    // No node has this name, so the start fails and the old session is gone. Nothing had been
    // edited, so the carried tables don't count as unsaved.
    s.start = "Nope";
    s.restart();
    EXPECT_FALSE(s.session);
    EXPECT_TRUE(s.status.starts_with("Could not start Nope: ")) << s.status;
    EXPECT_FALSE(s.dirty());

    // Read while restarting, so it is set before the call.
    s.stretched = true;
    s.start = "boot";
    s.restart();
    ASSERT_TRUE(s.session);
    EXPECT_EQ(s.session->fit.min, (zvk_vrell::draw::F2{0, 0}));
    EXPECT_EQ(s.session->fit.max, (zvk_vrell::draw::F2{512, 512}));
}

TEST_F(ScreenSession, UnsavedEditsOutliveAFailedRestart) {
    Screens s = make();
    Session& first = running(s);
    first.object_mut(kTitle, kCrest).offset = {5, 0};
    first.apply();
    // Makes the first edit an undo step. The scale set below is left uncommitted, so the two kinds
    // of unsaved work are both carried.
    first.commit_now();
    first.object_mut(kTitle, kCrest).hidden = false;
    first.object_mut(kTitle, kCrest).scale = 2;
    first.apply();
    ASSERT_TRUE(s.dirty());

    s.start = "Nope";
    // Destroys the session that `first` refers to; from here on the test goes through `s`.
    s.restart();
    EXPECT_FALSE(s.session);
    EXPECT_TRUE(s.dirty());

    s.start = "boot";
    s.restart();
    ASSERT_TRUE(s.session);
    EXPECT_TRUE(s.dirty());
    // The committed offset alone: carrying the tables over does not commit the pending scale.
    EXPECT_EQ(s.session->undo.size(), 1u);
    // Applied before the first tick: the tick copies what the host had.
    const auto& adjust = s.session->applied.at({kTitle, kCrest});
    EXPECT_EQ(adjust.scale, 2.0f);
    EXPECT_EQ(adjust.offset, (zvk_vrell::draw::F2{5, 0}));
    EXPECT_FALSE(adjust.hidden);
    // The crest's note came from the host's label when the layout was made.
    EXPECT_EQ(s.session->change(kTitle, kCrest).note, "Crest");
    // Takes back the pending scale and not the older offset step.
    s.undo();
    EXPECT_EQ(s.session->change(kTitle, kCrest).scale, 1.0f);
}

TEST_F(ScreenSession, NudgeRescaleAndLabels) {
    Screens s = make();
    Session& session = running(s);
    // Nothing without a selection.
    s.nudge({1, 0});
    EXPECT_FALSE(s.dirty());

    session.selection = Selection{kTitle, kCrest};
    struct Case {
        std::pair<float, float> offset;
        std::array<float, 2> by;
        std::pair<float, float> want;
    };
    // Offsets are rounded to hundredths after the move: 2.344 + 1 = 3.344 becomes 3.34. The last
    // case moves by zero and is still rounded, -0.005 going away from zero to -0.01.
    for (const Case& c : {Case{{2.344f, 0}, {1, 0}, {3.34f, 0}}, Case{{0, 0}, {0, -10}, {0, -10}},
                          Case{{-0.005f, 1}, {0, 0}, {-0.01f, 1}}}) {
        session.object_mut(kTitle, kCrest).offset = c.offset;
        s.nudge(c.by);
        EXPECT_EQ(session.change(kTitle, kCrest).offset, c.want) << c.offset.first;
    }
    struct Scale {
        float from, factor, want;
    };
    // Scales are held between 0.05 and 20 and rounded to thousandths: 19 * 1.1 = 20.9 stops at 20,
    // 0.05 / 1.1 stays at 0.05, and 1.2345 times 1 becomes 1.235.
    for (const Scale& c : {Scale{19, 1.1f, 20}, Scale{0.05f, 1 / 1.1f, 0.05f}, Scale{1, 1.01f, 1.01f},
                           Scale{1.2345f, 1, 1.235f}}) {
        session.object_mut(kTitle, kCrest).scale = c.from;
        s.rescale(c.factor);
        EXPECT_EQ(session.change(kTitle, kCrest).scale, c.want) << c.from;
    }
    // There was no call to `apply` here: rescaling reaches the running host by itself.
    EXPECT_EQ(s.session->flow.host.adjustments.at({kTitle, kCrest}).scale, 1.235f);

    // The text object's label from its text, cut to 28 characters.
    const auto& host = session.flow.host;
    // One past the last row stands for "not found", which the assertion below catches before the
    // row is used.
    std::size_t text_row = host.objects.size();
    for (std::size_t r = 0; r < host.objects.size(); ++r)
        if (host.objects[r].id == kTextId) text_row = r;
    ASSERT_LT(text_row, host.objects.size());
    EXPECT_EQ(session.label(text_row), "Text \"Press start\"");
    session.object_mut(kTitle, kTextId).text = "Press START\nto play the game now";
    // The label is read from the host, so a text changed in the tables shows up after this call.
    session.apply();
    EXPECT_EQ(session.label(text_row), "Text \"Press START to play the game...\"");
    EXPECT_EQ(session.layer_name(kTitle), "title");
    // A layer without a known stem is shown as its hash in eight hex digits.
    EXPECT_EQ(session.layer_name(0xAB), "000000ab");
}

TEST_F(ScreenSession, UndoKeepsFiveHundredStepsAndRedoEndsAtACommit) {
    Screens s = make();
    Session& session = running(s);
    const Snapshot start = session.current;
    std::optional<Snapshot> after_first;
    // One commit more than the history holds. The oldest entry, the state before any edit, drops
    // out, so 500 undos end at offset 1 and not at `start`.
    for (int k = 1; k <= 501; ++k) {
        session.object_mut(kTitle, kCrest).offset = {static_cast<float>(k), 0};
        session.commit_now();
        if (k == 1) after_first = session.current;
    }
    EXPECT_EQ(session.undo.size(), 500u);
    for (int k = 0; k < 500; ++k) s.undo();
    EXPECT_TRUE(same(session.current, *after_first));
    // With the history empty, an undo changes nothing.
    s.undo();  // the state before the first commit is gone
    EXPECT_TRUE(same(session.current, *after_first));
    EXPECT_FALSE(same(session.current, start));

    // An uncommitted edit is recorded by the undo that takes it back.
    session.object_mut(kTitle, kCrest).pin_x = layouts::Edge::end();
    s.undo();
    EXPECT_EQ(session.change(kTitle, kCrest).pin_x, layouts::Edge::none());
    s.redo();
    EXPECT_EQ(session.change(kTitle, kCrest).pin_x, layouts::Edge::end());
    // Redo updates the host as well as the tables; the end edge is 2 there.
    EXPECT_EQ(session.flow.host.adjustments.at({kTitle, kCrest}).pin_x, 2u);
    // Puts a step back on the redo list, for the commit below to clear.
    s.undo();
    ASSERT_FALSE(session.redo.empty());
    session.object_mut(kTitle, kCrest).scale = 3;
    session.commit_now();
    EXPECT_TRUE(session.redo.empty());
}

// The layout files refuse NaN, but a table holding one (as a pack's layout
// would) must still compare equal to itself.
TEST_F(ScreenSession, ALayoutHoldingNaNIsCleanAndTakesNoSteps) {
    Screens s = make();
    Session& session = running(s);
    session.object_mut(kBg, 0x65).offset = {std::numeric_limits<float>::quiet_NaN(), 0};
    // Makes the NaN part of the starting state. With a plain ==, NaN differs from itself, and each
    // idle commit below would add an undo step.
    session.base = session.current;
    // Tidied, which is the form a save leaves behind.
    session.saved = session.tidied();
    EXPECT_FALSE(s.dirty());
    for (int i = 0; i < 10; ++i) {
        session.step(std::chrono::steady_clock::now(), s.size[0], s.size[1]);
        session.commit_now();
    }
    EXPECT_TRUE(session.undo.empty());
    session.object_mut(kTitle, kCrest).scale = 2;
    session.commit_now();
    s.undo();
    ASSERT_EQ(session.redo.size(), 1u);
    // Idle commits must find no difference here either, since a commit that records a step empties
    // the redo list.
    for (int i = 0; i < 10; ++i) session.commit_now();
    EXPECT_EQ(session.redo.size(), 1u);
    EXPECT_FALSE(s.dirty());
}

TEST_F(ScreenSession, FixedStepCarriesAtMostASixthOfASecond) {
    Screens s = make();
    s.restart();
    ASSERT_TRUE(s.session);
    Session& session = *s.session;
    // Times are passed in, so the test moves the clock by adding to this and never sleeps.
    const auto t0 = std::chrono::steady_clock::now();
    // There is no earlier frame to measure from, so no time has passed and the count stays at the
    // restart's one frame. A repaint is still due.
    EXPECT_TRUE(session.step(t0, 640, 480));
    EXPECT_EQ(session.frames, 1u);
    // Five seconds are cut to 1/6 s, which is four steps of 1/24 s: 1 + 4 = 5 frames.
    session.step(t0 + std::chrono::seconds(5), 640, 480);
    EXPECT_EQ(session.frames, 5u);  // four ticks, however long the GUI stalled
    EXPECT_LT(session.carry, kTick);
    // 50 ms after the last call is a little over one step of about 41.7 ms, hence one more frame.
    session.step(t0 + std::chrono::milliseconds(5050), 640, 480);
    EXPECT_EQ(session.frames, 6u);
    // Pausing also drops the time carried over, so playing on does not start with a leftover tick.
    session.playing = false;
    EXPECT_FALSE(session.step(t0 + std::chrono::seconds(6), 640, 480));
    EXPECT_EQ(session.carry, 0);
    // The tick takes the press and clears it, so the pad word reads 1 after this tick and 0 after
    // the next.
    session.press = 3;
    session.tick(640, 480);
    EXPECT_FALSE(session.press);
    EXPECT_EQ(session.flow.host.pads.input[0][3], 1);  // for exactly one tick
    // No sound and no cutscenes: the requests are taken and answered.
    session.flow.host.audio_events = {7, 8};
    session.flow.host.engine_events.push_back(zvk_vrell::frontend::engine_event::PlayCutScene{3});
    session.tick(640, 480);
    EXPECT_EQ(session.flow.host.pads.input[0][3], 0);
    EXPECT_TRUE(session.flow.host.audio_events.empty());
    // Unlike the audio requests, which are emptied, engine events are checked by count: the number
    // seen has caught up with the list.
    EXPECT_EQ(session.events_seen, session.flow.host.engine_events.size());
    EXPECT_EQ(session.flow.host.extension, (zvk_vrell::draw::F2{-session.fit.min[0], -session.fit.min[1]}));
}

TEST_F(ScreenSession, AdjustedShowsEditsOnTheLastFrame) {
    Screens s = make();
    Session& session = running(s);
    const auto& host = session.flow.host;
    // A sprite's object may lie outside the host's rows; such a sprite gets id 0 and so can't
    // match the one searched for.
    const auto row_of = [&](std::uint64_t row) { return row < host.objects.size() ? host.objects[row].id : 0; };
    const auto sprite = std::find_if(session.drawn.sprites.begin(), session.drawn.sprites.end(),
                                     [&](const auto& sp) { return row_of(sp.object) == 0xCA; });
    ASSERT_NE(sprite, session.drawn.sprites.end());
    // Starts as a copy of what was applied when the frame was drawn, so the untouched table must
    // give back the same sprites.
    AdjustTable table = session.applied;
    EXPECT_EQ(session.adjusted(table, {0, 0}).first.sprites, session.drawn.sprites);

    // Only the difference from `applied` moves anything: ten more here is ten more on screen,
    // whatever the offset was.
    table[{kTitle, 0xCA}].offset[0] += 10;
    const auto [moved, xfs] = session.adjusted(table, {0, 0});
    ASSERT_EQ(moved.sprites.size(), session.drawn.sprites.size());
    // The same index serves both lists, because a move keeps the sprites' number and order.
    const auto at = static_cast<std::size_t>(sprite - session.drawn.sprites.begin());
    EXPECT_EQ(moved.sprites[at].pos[0], sprite->pos[0] + 10);
    EXPECT_EQ(moved.sprites[at].pos[1], sprite->pos[1]);
    // Hiding removes the sprite from the list, which makes it one shorter.
    table[{kTitle, 0xCA}].hidden = true;
    EXPECT_EQ(session.adjusted(table, {0, 0}).first.sprites.size(), session.drawn.sprites.size() - 1);
}

TEST_F(ScreenSession, SavingWritesChangedLayersAndReadsBackTheSame) {
    Screens s = make();
    Session& session = running(s);
    session.object_mut(kTitle, kCrest).offset = {4, -2};
    session.object_mut(kBg, 0x65).hidden = true;
    // Nothing uses this crop either, but with three corners it is past the limit of two and is
    // kept.
    session.crops["sky"] = {.texture = "frontend/title/backdrop.fsh", .points = {{0, 0}, {8, 0}, {8, 8}}};
    session.crops["stub"] = {.texture = "frontend/title/backdrop.fsh", .points = {{0, 0}}};  // unused, dropped
    session.apply();
    ASSERT_TRUE(s.dirty());
    const std::string status = session.save();
    // Crops come first, then the layers by rising hash, so "bg" (0x841DFDDE) stands before "title"
    // (0xED148F76).
    EXPECT_EQ(status, fmt::format("Saved {}, {}, {}", (own() / "crops.ron").string(), (own() / "bg.ron").string(),
                                  (own() / "title.ron").string()));
    EXPECT_FALSE(s.dirty());
    EXPECT_FALSE(session.crops.contains("stub"));

    // A second store reads the files from disk, so the comparison doesn't rest on anything the
    // session remembers.
    layouts::Layouts fresh = layouts::Layouts::create(own());
    fresh.with_lower({under()});
    Snapshot read;
    for (const auto& layer : fresh.layers) read.emplace(layer.hash, layer);
    // Both sides are tidied, since what a save writes leaves out entries that change nothing.
    EXPECT_TRUE(same(tidied(read), session.saved));
    EXPECT_TRUE(same(fresh.crops, session.crops));
    EXPECT_EQ(session.save(), "Nothing to save");

    // Back to its defaults: the layer held only it, so its file goes.
    session.object_mut(kBg, 0x65).hidden = false;
    EXPECT_TRUE(s.dirty());
    // The layer is in `saved` but no longer among the tidied tables, so the store is handed an
    // empty layout. It removes the file and still reports its path.
    EXPECT_EQ(session.save(), "Saved " + (own() / "bg.ron").string());
    EXPECT_FALSE(fs::exists(own() / "bg.ron"));
    EXPECT_FALSE(s.dirty());
}

TEST_F(ScreenSession, SavingKeepsToTheFileThatHoldsTheLayer) {
    // The file's name no longer matches the layer's, so the store has to find it by what it holds.
    fs::rename(own() / "title.ron", own() / "my-title.ron");
    {
        Screens s = make();
        Session& session = running(s);
        const fs::path link = tmp.path() / "link.ron";
        // A second name for the same file on disk. Writing in place would change the bytes seen
        // through it; that they stay equal shows that the save put a new file under the old name.
        fs::create_hard_link(own() / "my-title.ron", link);
        const std::string before = bytes_of(link);
        session.object_mut(kTitle, kCrest).scale = 1.5f;
        EXPECT_EQ(session.save(), "Saved " + (own() / "my-title.ron").string());
        EXPECT_FALSE(fs::exists(own() / "title.ron"));
        EXPECT_EQ(bytes_of(link), before);
        EXPECT_NE(bytes_of(own() / "my-title.ron"), before);
    }
    // "title.ron" now holds another layer: the title gets a file of its own.
    fs::remove(own() / "my-title.ron");
    // Gives the title's usual file name to another layer, which the save must leave untouched.
    layouts::LayerLayout bg{.layer = "bg", .hash = kBg, .objects = {{.id = 0x65, .hidden = true}}, .adds = {}};
    tmp.write("packs/test.frontend/screens/title.ron", bg.to_ron());
    const std::string theirs = bytes_of(own() / "title.ron");
    Screens s = make();
    Session& session = running(s);
    session.object_mut(kTitle, kCrest).hidden = true;
    // With the plain name taken, the layer's hash is added to it: title_ed148f76.ron.
    const fs::path own_file = own() / fmt::format("title_{:08x}.ron", kTitle);
    EXPECT_EQ(session.save(), "Saved " + own_file.string());
    EXPECT_TRUE(fs::exists(own_file));
    EXPECT_EQ(bytes_of(own() / "title.ron"), theirs);
}

TEST_F(ScreenSession, SaveErrorsKeepTheSessionDirty) {
    tmp.write("plain", "a file, not a folder");
    // A path below a plain file, where no folder can be made, so the write has to fail.
    const fs::path blocked = tmp.path() / "plain" / "screens";
    {
        Screens s = make("boot", blocked);
        Session& session = running(s);
        session.object_mut(kTitle, kCrest).hidden = true;
        const std::string status = session.save();
        // The message opens with the save folder, which is what `place` gives when there is one.
        EXPECT_TRUE(status.starts_with(blocked.string() + ": ")) << status;
        // A failed save returns before `saved` is replaced, so the edit still counts as unsaved.
        EXPECT_TRUE(s.dirty());
    }
    Screens s = make();
    // Cleared before the restart, which is when the layout store is given its folder.
    s.pack.reset();
    s.restart();
    ASSERT_TRUE(s.session);
    EXPECT_EQ(s.session->place(), "Not saved");
    // With no changes the store is never asked to write, so the lack of a folder is no error yet.
    EXPECT_EQ(s.session->save(), "Nothing to save");
    s.session->object_mut(kTitle, kCrest).hidden = true;
    EXPECT_EQ(s.session->save(), "Not saved: " + kNoPack);
    EXPECT_TRUE(s.dirty());
}

TEST_F(ScreenSession, EditsOfAddsCropsAndImages) {
    Screens s = make();
    Session& session = running(s);
    const std::uint32_t moon = zvk_formats::flow::name_hash("Moon");
    const std::uint32_t badge = zvk_formats::flow::name_hash("Badge");
    EXPECT_EQ(session.crop_users("moon"), 1u);
    // Makes a second crop under the name that the rename below will take.
    session.crops["full"] = session.crops.at("moon");
    // The user of "moon" follows to the new name, and the two crops become one.
    session.rename_crop("moon", "full");  // replaces the crop already called so
    EXPECT_EQ(session.crops.size(), 1u);
    EXPECT_EQ(session.crop_users("full"), 1u);
    EXPECT_EQ(session.crop_users("moon"), 0u);
    // Renaming a crop that doesn't exist makes none under the new name.
    session.rename_crop("none", "other");
    EXPECT_EQ(session.crops.size(), 1u);

    // The badge is an add, so its picture is set on the add itself and no object layout is made
    // for it.
    session.set_image(kTitle, badge, "badge.1.png");
    session.set_image(kTitle, badge, std::nullopt);  // an add keeps its picture
    // An object of the game's own layer gets the image in its layout instead, and counts as the
    // crop's second user beside the add.
    session.set_image(kTitle, kCrest, "crop:full");
    EXPECT_EQ(session.current.at(kTitle).object(badge), nullptr);
    const auto& adds = session.current.at(kTitle).adds;
    const auto added = std::find_if(adds.begin(), adds.end(), [&](const auto& a) { return a.id() == badge; });
    ASSERT_NE(added, adds.end());
    EXPECT_EQ(added->image, "badge.1.png");
    EXPECT_EQ(session.crop_users("full"), 2u);
    // For such an object no image means back to its own picture, so the override is cleared.
    session.set_image(kTitle, kCrest, std::nullopt);
    EXPECT_FALSE(session.change(kTitle, kCrest).image);

    session.selection = Selection{kTitle, moon};
    session.remove_add(kTitle, moon);
    // The selection named the removed add and must not go on pointing at it.
    EXPECT_FALSE(session.selection);
    EXPECT_EQ(session.current.at(kTitle).adds.size(), 2u);  // the ribbon below and the badge
    EXPECT_TRUE(s.dirty());
}

}  // namespace
}  // namespace zvk_studio::screens
