/*
 * Runs whole session starts on a synthetic front end in a temporary folder, then checks the host's
 * state, the messages on standard error and the error texts. The common path is to make the
 * fixture, open its file system, name the executable as candidate, start the flow and, where
 * screens matter, run some manager frames. Spoiled or replaced files are put in place before the
 * start that should meet them. Variables that change the output are set through a scoped object.
 */
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/exe_writer.hpp"
#include "testing/fe_run.hpp"
#include "testing/flow_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_frontend::session::start_flow;
using zvk_frontend::session::start_flow_in;

// The synthetic front end in "data", its executable beside it, so that the
// session finds it only when told.
struct Fixture {
    zvk_testing::TempDir dir;
    Fixture() {
        zvk_testing::game_data::Sink sink(data());
        zvk_testing::game_data::write_frontend(sink);
        EXPECT_TRUE(sink.status());
        fs::rename(data() / "ZVK.exe", exe());
    }
    fs::path exe() const { return dir.path() / "old.exe"; }
    fs::path data() const { return dir.path() / "data"; }
    zvk_assets::vfs::Vfs vfs() const { return std::move(*zvk_assets::vfs::Vfs::open(data())); }
};

std::unique_ptr<Fixture> fixture() { return std::make_unique<Fixture>(); }

void write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Session, WithoutTheExecutableSaysSoAndStarts) {
    zvk_testing::ScopedEnv env;
    // A value left in the outer environment would add flow lines to the output that is compared
    // exactly below.
    env.set("ZVK_FLOW_LOG", std::nullopt);
    auto f = fixture();
    const auto vfs = f->vfs();
    // A path that gives no bytes leaves no note, so each of the two tables costs exactly one line
    // of output.
    const std::vector<fs::path> none = {f->dir.path() / "missing.exe"};
    testing::internal::CaptureStderr();
    auto s = start_flow(vfs, none, std::nullopt);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(err,
              "no load-set table (give a decrypted ZVK.exe with --exe); resources go by folder names\n"
              "no card table (give a decrypted ZVK.exe with --exe); the handheld link packets hold no cards\n");
    EXPECT_TRUE(s->booted);
    EXPECT_TRUE(s->host.load_sets.empty());
    EXPECT_FALSE(s->host.card_table);
    ASSERT_EQ(s->script_names.size(), 10u);
    EXPECT_EQ(s->script_names[2], "frontend/scripts/initialisedatastore.vso");  // name order
    // The data store was built by its script.
    EXPECT_TRUE(s->host.datastore_u32(s->vm.memory, zvk_formats::flow::name_hash("FrameCount")));

    // The first frames bring up the start screen; the menu follows on accept.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) s->manager.frame(s->host, s->vm);
    // Reporting from 0 covers all steps since the start; with the flow log off they come down to
    // this one line.
    zvk_frontend::session::report(*s, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "entered Title\n");
    EXPECT_EQ(s->node_name(0), "Title");
    EXPECT_EQ(s->node_name(99), "99");
}

TEST(Session, TheFixturesResourcesAreFoundAndHandedToTheHost) {
    auto f = fixture();
    const auto vfs = f->vfs();
    const std::vector<fs::path> c = {f->exe()};
    testing::internal::CaptureStderr();
    auto s = start_flow(vfs, c, std::nullopt);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s) << s.error();
    // Both tables were read from the fixture's executable, so neither of the "no ... table"
    // messages appears.
    EXPECT_EQ(err, "");
    const auto& r = s->resources;
    const std::map<std::uint32_t, std::string> want = {
        {301, "frontend/Title/backdrop.fsh"}, {302, "frontend/Common/Fonts/Latin/menu16.ffn"},
        {303, "frontend/Wipes/fade.wpe"},     {304, "frontend/Puppets/Menu.fas"},  // the name as the script spells it
        {305, "frontend/Title/crest_fr.fsh"},  // the script's loader picks choice 1
    };
    for (const auto& [id, path] : want) EXPECT_EQ(r.paths.at(id), path) << id;
    // Choices are kept per pair of script key and resource id. The same key serves as the script
    // when the puppet source is asked below.
    const std::uint32_t key = zvk_formats::flow::name_hash("resources");
    EXPECT_EQ(r.chosen->at({key, 305}), 1u);
    EXPECT_EQ(s->host.wipes.size(), 1u);
    EXPECT_TRUE(s->host.wipes.contains(303));
    zvk_formats::vso::Resource menu;
    // The id is enough, since the lookup goes by script and id.
    menu.id = 304;
    ASSERT_TRUE(s->host.puppet_source);
    const auto set = s->host.puppet_source(key, menu);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->set.size(), 1u);
}

TEST(Session, TheCardCheckScreenIsBlankUnlessItShowsAMessage) {
    auto f = fixture();
    const auto vfs = f->vfs();
    const std::vector<fs::path> c = {f->exe()};
    auto s = start_flow(vfs, c, std::nullopt);
    ASSERT_TRUE(s) << s.error();
    auto assets = std::make_shared<zvk_testing::fe_run::BoxAssets>();
    s->host.assets = assets;
    // Three frames bring up the title screen, so there are sprites to hide.
    for (int i = 0; i < 3; ++i) s->manager.frame(s->host, s->vm);
    ASSERT_FALSE(s->draw(assets).sprites.empty());
    // Renaming the current node in place makes it the card check without moving the flow, so the
    // screen behind it stays the same.
    s->manager.flow.nodes[s->manager.node].name = "PreFlow_TrcStartGame";
    EXPECT_TRUE(s->draw(assets).sprites.empty());
    // With the flag set the same node draws again, so the blank picture depends on both the name
    // and the flag.
    s->host.memory_card.waiting = true;
    EXPECT_FALSE(s->draw(assets).sprites.empty());
    s->host.memory_card.waiting = false;
    // One letter short of the name: a near match must not blank the screen.
    s->manager.flow.nodes[s->manager.node].name = "PreFlow_TrcStartGam";
    EXPECT_FALSE(s->draw(assets).sprites.empty());
}

TEST(Session, ReportAndNoteLinesFollowTheirVariables) {
    auto f = fixture();
    const auto vfs = f->vfs();
    const std::vector<fs::path> c = {f->exe()};
    auto s = start_flow(vfs, c, std::nullopt);
    ASSERT_TRUE(s) << s.error();
    for (std::uint16_t word : zvk_testing::fe_run::kTour) {
        // Each word is one frame of input, with bit k going to input k of the first pad. The shift
        // binds tighter than `&`, so 0x0005 sets inputs 0 and 2 and clears the rest.
        for (std::size_t k = 0; k < 16; ++k) s->host.pads.input[0][k] = (word >> k & 1) ? 1 : 0;
        s->manager.frame(s->host, s->vm);
    }
    zvk_testing::ScopedEnv env;
    // Set but empty, because the variable counts by being present and not by its value.
    env.set("ZVK_FLOW_LOG", "");
    testing::internal::CaptureStderr();
    zvk_frontend::session::report(*s, 0);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("entered Title\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("flow Title -> Menu\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("entered Menu\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find(fmt::format("screen {:#010x}: state ", zvk_formats::flow::name_hash("Title"))),
              std::string::npos)
        << logged;
    env.set("ZVK_FLOW_LOG", std::nullopt);
    testing::internal::CaptureStderr();
    // The same steps are reported again from 0, so any difference from the first output is due to
    // the variable alone.
    zvk_frontend::session::report(*s, 0);
    const std::string quiet = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quiet.find("flow "), std::string::npos) << quiet;
    EXPECT_EQ(quiet.find("screen "), std::string::npos) << quiet;

    // Replacing the list gives two lines at positions 0 and 1; the blanks and the tab after the
    // first are there to be trimmed.
    s->host.messages = {"saved  \t", "awarded"};
    s->host.memory_card.state = 0x1a;
    s->host.memory_card.sub = 3;
    // Starting at 1 shows whether a silent call touches the position, be it back to 0 or on to 2.
    std::size_t at = 1;
    env.set("ZVK_FE_LOG", std::nullopt);
    testing::internal::CaptureStderr();
    zvk_frontend::session::log_lines(s->host, 9, at);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(at, 1u);
    env.set("ZVK_FE_LOG", "1");
    at = 0;
    testing::internal::CaptureStderr();
    zvk_frontend::session::log_lines(s->host, 9, at);
    // The card state is taken when the lines are printed, so both show the same 0x1a.3.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[9 card 0x1a.3] saved\n[9 card 0x1a.3] awarded\n");
    EXPECT_EQ(at, 2u);
}

TEST(Session, CandidateNotesAndTheAcceptedExecutable) {
    auto f = fixture();
    const auto vfs = f->vfs();
    const fs::path text = f->dir.path() / "notes.txt";
    write(text, "not an executable");
    {
        testing::internal::CaptureStderr();
        const std::vector<fs::path> c = {text};
        auto s = start_flow(vfs, c, std::nullopt);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s) << s.error();
        // Each of the two searches adds its own note on the same file, indented by two spaces
        // under its message.
        EXPECT_NE(err.find("resources go by folder names\n  " + text.string() + ": "), std::string::npos) << err;
        EXPECT_NE(err.find("hold no cards\n  " + text.string() + ": "), std::string::npos) << err;
    }
    {
        // A device and a folder are passed over at once, without a note.
        zvk_testing::ScopedEnv env;
        // This device never runs out of bytes, so a read that waited for its end would hang the
        // test.
        env.set("ZVK_EXE", "/dev/zero");
        auto c = zvk_frontend::session::exe_candidates(f->dir.path(), f->data());
        ASSERT_EQ(c.size(), 4u);
        EXPECT_EQ(c[1], fs::path("/dev/zero"));
        EXPECT_EQ(c[2], f->data() / "ZVK.exe");
        EXPECT_EQ(c[3], fs::path("analysis/ZVK.exe"));
        testing::internal::CaptureStderr();
        auto s = start_flow(vfs, c, std::nullopt);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s);
        // Only notes have two spaces in a row, so finding none means that no candidate was read
        // and then rejected.
        EXPECT_EQ(err.find("  "), std::string::npos) << err;
    }
    {
        testing::internal::CaptureStderr();
        // The text file is rejected first, but its notes are dropped once the executable is
        // accepted, hence the empty output.
        const std::vector<fs::path> c = {text, f->exe()};
        auto s = start_flow(vfs, c, std::nullopt);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(s);
        // Slots 0 to 30: the front end's three, the match's from 11 on.
        ASSERT_EQ(s->host.load_sets.size(), 31u);
        for (std::size_t n = 0; n < 3; ++n) EXPECT_EQ(s->host.load_sets[n], s->load_sets[n].hash);
        EXPECT_EQ(s->host.load_sets[11], zvk_formats::flow::name_hash("Stadium_England"));
        // Slot 5 lies in the gap between the front end's sets and the match's, and a gap keeps the
        // 0 it was filled with.
        EXPECT_EQ(s->host.load_sets[5], 0u);
        EXPECT_EQ(s->host.load_sets[0], zvk_formats::flow::name_hash("Common"));
        EXPECT_TRUE(s->host.card_table);
    }
}

TEST(Session, LaterLoadSetOfOneNumberWins) {
    auto f = fixture();
    zvk_testing::exe::Game game;
    // Both sets claim slot 2, so the list has 2 + 1 = 3 entries, the first two stay 0, and the
    // second write to the last entry replaces the hash of "First".
    game.load_sets = {{.slot = 2, .name = "First", .entries = {{"FE_A", "frontend\\a"}}},
                      {.slot = 2, .name = "Second", .entries = {{"FE_A", "frontend\\a"}}}};
    const fs::path exe = f->dir.path() / "two.exe";
    const auto bytes = zvk_testing::exe::game_exe(game);
    std::ofstream(exe, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto vfs = f->vfs();
    const std::vector<fs::path> c = {exe};
    testing::internal::CaptureStderr();
    auto s = start_flow(vfs, c, std::nullopt);
    // The captured text is thrown away, since only the host's list matters here.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s) << s.error();
    ASSERT_EQ(s->host.load_sets.size(), 3u);
    EXPECT_EQ(s->host.load_sets[0], 0u);
    EXPECT_EQ(s->host.load_sets[2], zvk_formats::flow::name_hash("Second"));
}

TEST(Session, StartWordsAndLanguages) {
    auto f = fixture();
    const auto vfs = f->vfs();
    const std::vector<fs::path> c = {f->exe()};
    struct Case {
        std::optional<std::string> word;
        bool ok, booted;
        std::string error;
    };
    // Letter case is ignored, both for "boot" and for node names: "menu" finds the node that is
    // logged as "Menu". The word "boots" shows that a longer word is not taken for "boot" but
    // looked up as a node, which fails.
    const Case cases[] = {
        {std::nullopt, true, true, ""}, {"boot", true, true, ""},         {"BOOT", true, true, ""},
        {"menu", true, false, ""},      {"boots", false, false, "no flow node boots"},
    };
    for (const Case& k : cases) {
        std::optional<std::string_view> word;
        // The view points into the case's own string, which outlives the session start.
        if (k.word) word = *k.word;
        auto s = start_flow(vfs, c, word);
        ASSERT_EQ(bool(s), k.ok) << k.word.value_or("-");
        if (s) {
            EXPECT_EQ(s->booted, k.booted);
            // Booting leads to node 0, the title; the one case that starts without booting is
            // "menu", which is node 1.
            EXPECT_EQ(s->manager.node, k.booted ? 0u : 1u);
        } else {
            EXPECT_EQ(s.error(), k.error);
        }
    }

    testing::internal::CaptureStderr();
    // An unknown language costs a message but does not stop the start.
    auto klingon = start_flow_in(vfs, c, std::nullopt, "Klingon");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Klingon: no such language in the game's data; US English instead\n");
    ASSERT_TRUE(klingon);
    // Counts the languages whose string file could be read, not the one asked for; `load` skips
    // rows of the language table without a file.
    EXPECT_EQ(klingon->host.languages.size(), 2u);
    auto french = start_flow_in(vfs, c, std::nullopt, "French");
    ASSERT_TRUE(french);
    EXPECT_EQ(french->host.language, zvk_formats::flow::name_hash("French"));
}

TEST(Session, BrokenGameDataEndsStart) {
    const auto run = [](const std::function<void(const fs::path&)>& spoil) {
        auto f = fixture();
        // The data is spoiled before the file system is opened on it, and the executable is left
        // whole, so the error text comes from the one thing changed.
        spoil(f->data());
        const auto vfs = f->vfs();
        const std::vector<fs::path> c = {f->exe()};
        auto s = start_flow(vfs, c, std::nullopt);
        return s ? std::string("started") : s.error();
    };
    EXPECT_EQ(run([](const fs::path& d) { fs::remove(d / "language/INDEX.SDX"); }),
              "language/INDEX.SDX: not found in the game data");
    EXPECT_EQ(run([](const fs::path& d) { fs::remove(d / "frontend/ScrnLst/game.flo"); }),
              "frontend/ScrnLst/game.flo: not found in the game data");
    // A flow graph without start links.
    EXPECT_EQ(run([](const fs::path& d) {
                  // No start word is given, so the session looks for "boot", and the error names
                  // that word although the test never passes it.
                  zvk_testing::flow::File graph;
                  const auto bytes = zvk_testing::flow::write(graph);
                  std::ofstream(d / "frontend/ScrnLst/game.flo", std::ios::binary)
                      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
              }),
              "no flow node boot");
    // The wording of the script error is left open; it is enough that one bad script ends the
    // start.
    EXPECT_NE(run([](const fs::path& d) { write(d / "frontend/scripts/title.vso", "junk"); }), "started");
}

}  // namespace
