/*
 * Loads whole arenas from generated game data with a live renderer, then ticks, frames and draws
 * them. The fixture's SetUp writes a small data tree, and open_full adds a complete second one for
 * the tests that ask for it. A test edits files first, then opens the file system, starts a match
 * from its spec and hands both to Arena::load. Results are judged by the loaded pieces, by the
 * lines sent to the log or to stderr, and by pixels read back from an offscreen target. The probe
 * box and clip request helpers are tested on plain values, without a device.
 */
#include "zvk_game/arena/arena.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "testing/fas_writer.hpp"
#include "testing/flyer_data.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/game_data/sink.hpp"
#include "testing/pack_writer.hpp"
#include "testing/render_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_render/offscreen.hpp"
#include "zvk_render/remaster/lighting.hpp"

namespace {

using zvk_assets::vfs::Vfs;
using zvk_game::arena::MatchSpec;

// These are the file stems of a team's seven models. Two teams of seven give the 14 flyer slots
// that the tests count.
const char* const roles[] = {"keeper", "chaser1", "chaser2", "chaser3", "beater1", "beater2", "seeker"};

// Each test gets its own temporary folders and environment, so one test may delete or overwrite
// data files without touching another. The small tree in data is ready after SetUp; the complete
// tree in full stays unwritten until open_full runs.
class ArenaGpu : public zvk_render::testing::RenderTest {
protected:
    // Holds the settings file and the pack library, kept apart from the game data so that a test
    // can add packs without changing the data tree.
    zvk_testing::TempDir dir;
    zvk_testing::TempDir data;
    zvk_testing::ScopedEnv env;

    void SetUp() override {
        // The library and settings paths point into the temporary folder, so that the packs and
        // settings of the machine running the tests cannot change what loads. This comes before
        // the base SetUp and make_renderer, so both already run under these values.
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_SETTINGS", (dir.path() / "settings.ron").string());
        env.set("ZVK_MOMENTUM", std::nullopt);
        RenderTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure()) return;
        zvk_testing::game_data::Sink sink(data.path());
        zvk_testing::game_data::write_stadium(sink);
        zvk_testing::game_data::write_match(sink);
        // One check after both writers covers the two of them, since they share the sink.
        ASSERT_TRUE(sink.status());
        // England on the face model and its skeleton, without a second
        // beater; France, the balls and the Whisket as still hoop models.
        const auto hoop = data.path() / "stadium/hoopnorm/gfx/singlehoop.fpm";
        for (const char* role : roles) {
            const std::string name = role;
            // England ends up with six models and six skeletons, France with seven models and no
            // skeleton. That makes 13 filled slots out of 14, and the tests below rely on which
            // one is empty.
            if (name != "beater2") {
                data.write("teams/England/" + name + ".fpm", zvk_testing::flyer_data::face_model_bytes());
                data.write("teams/England/" + name + ".skl", zvk_testing::flyer_data::skeleton_bytes());
            }
            std::filesystem::copy_file(hoop, data.path() / ("teams/France/" + name + ".fpm"));
        }
        // copy_file does not create parent folders, so this one must exist before the balls are
        // copied into it.
        std::filesystem::create_directories(data.path() / "root/Balls");
        for (const char* ball : {"lobbet", "rammet", "whisket"})
            std::filesystem::copy_file(hoop, data.path() / "root/Balls" / (std::string(ball) + ".fpm"));
        // The small tree gets this one animation set; ACorruptSetGivesEachPlayerItsLine later
        // overwrites the same path with a set that does not decode.
        data.write("root/Anims/med_common.fas", zvk_testing::flyer_data::animation_set_bytes());
        make_renderer();
    }

    // The whole synthetic game data, its file system and England v France
    // at england on it.
    zvk_testing::TempDir full;
    // Both optionals are empty until open_full fills them, and load_full dereferences them without
    // asking.
    std::optional<Vfs> full_vfs;
    std::optional<zvk_sim::world::Match> full_match;
    const MatchSpec england{"england", "hoopnorm", {"England", "France"}, 2, "Intl", std::nullopt, "skyhp"};

    // Writes the tree, opens it and starts the match, in that order because each step reads the
    // result of the one before. Its assertions return only from this function, so callers wrap it
    // in ASSERT_NO_FATAL_FAILURE to stop as well.
    void open_full() {
        ASSERT_TRUE(zvk_testing::game_data::write_all(full.path()));
        ASSERT_NO_FATAL_FAILURE(reopen_full());
        full_match.emplace(england.start(*full_vfs, 1).value());
    }
    // Opens the tree afresh after a test has changed files on disk. It leaves full_match alone, so
    // player slots keep their teams and roles across the two loads being compared.
    void reopen_full() {
        auto vfs = Vfs::open(full.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        full_vfs = std::move(*vfs);
    }
    // Needs open_full to have succeeded. The caller owns the log stream, so two loads can be given
    // separate logs and compared.
    zvk_game::arena::Arena load_full(std::ostream& log) {
        return zvk_game::arena::Arena::load(gpu, *renderer, *full_vfs, england, *full_match, log);
    }
};

TEST_F(ArenaGpu, LoadsEveryPieceAndLeavesOutTheMissingPlayer) {
    auto vfs = Vfs::open(data.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    // The stadium sum_fe differs from the england one used with the full tree. It has no crowd and
    // gives no far distance, hence the empty crowd and the far of 0 below.
    const MatchSpec spec{"sum_fe", "hoopnorm", {"England", "France"}, 5, "Intl", std::nullopt, "skyhp"};
    const auto match = spec.start(*vfs, 1).value();
    std::ostringstream log;
    auto arena = zvk_game::arena::Arena::load(gpu, *renderer, *vfs, spec, match, log);
    EXPECT_EQ(arena.sky.size(), 1u);
    EXPECT_EQ(arena.stadium.size(), 1u);
    EXPECT_TRUE(arena.extras.empty());
    EXPECT_TRUE(arena.crowd.empty());
    EXPECT_EQ(arena.hoops.size(), 6u);
    EXPECT_EQ(arena.far, 0.0f);
    // This one is fatal because the loop and the later checks index by slot.
    ASSERT_EQ(arena.flyers.size(), 14u);
    std::size_t empty = 0;
    for (std::size_t i = 0; i < arena.flyers.size(); ++i) {
        const std::string role = zvk_game::arena::role_name(match, i);
        const bool england = match.players[i].team == 0;
        // SetUp wrote no model for this role. The slot must remain as an empty optional rather
        // than be dropped, or every later flyer would shift away from its index in match.players.
        if (england && role == "beater2") {
            EXPECT_FALSE(arena.flyers[i]) << i;
            ++empty;
            continue;
        }
        ASSERT_TRUE(arena.flyers[i]) << i << " " << role;
        // England's skinned models fly; France's still models do not.
        EXPECT_EQ(arena.flyers[i]->flight.has_value(), england) << i;
        EXPECT_EQ(arena.flyers[i]->face.has_value(), england) << i;
    }
    // Counting the empty slot shows that the branch above was really taken, so the loop cannot
    // pass by never meeting the role.
    EXPECT_EQ(empty, 1u);
    EXPECT_TRUE(arena.lobbet);
    EXPECT_TRUE(arena.rammets[0] && arena.rammets[1]);
    ASSERT_TRUE(arena.whisket);
    // The Whisket is a copy of the still hoop model here, so there is no rig for a flutter clip to
    // move. The full tree's skinned one is checked in a later test.
    EXPECT_FALSE(arena.whisket->flutter);
    EXPECT_EQ(arena.snapshot.positions.size(), 14u);
    // The stadium's banners, then the missing player.
    const std::string text = log.str();
    // The second line is compared only up to the colon, since the reason after it is left open.
    // The count of two line ends then rules out any further message.
    EXPECT_TRUE(text.starts_with("stadium/sum_fe/game/wavyflags.cli: 2 flags drawn\nteams/England/beater2.fpm: ")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    // The hoops stand at the match's hoop centres.
    for (std::size_t h = 0; h < 6; ++h)
        EXPECT_EQ(arena.hoops[h].transform[12], static_cast<float>(match.hoops[h].pos[0])) << h;

    // The match runs on with the slot left empty: ticks, frames and drawing.
    auto running = match;
    // A small target is enough, because this part asks only that drawing and reading back succeed,
    // not what the picture shows.
    auto target = zvk_render::Offscreen::create(device, 64, 48);
    for (int tick = 0; tick < 30; ++tick) {
        // The match steps first and the arena is told afterwards, so its snapshot is of the tick
        // just finished. At 24 ticks a second, tick 12 gives a time of 0.5.
        running.step();
        const double time = running.tick / 24.0;
        arena.ticked(running, time);
        // Of the 30 ticks only 9, 19 and 29 go on to draw, which gives three frames while the
        // arena still hears of every tick.
        if (tick % 10 != 9) continue;
        // The alpha of 0.5 and the extra 0.5 / 24 seconds describe the same moment, half way
        // between two ticks.
        const auto camera = arena.frame(gpu, *renderer, running, 0.5f, time + 0.5 / 24);
        for (const float v : camera.eye) EXPECT_TRUE(std::isfinite(v)) << tick;
        arena.draw_world(gpu, *renderer, target.colour_view, target.depth_view, target.width, target.height, running,
                         camera, 0.5f);
        const auto rgba = target.read_rgba(gpu);
        ASSERT_TRUE(rgba) << rgba.error();
    }
    // The loop stepped a copy, so match still holds the starting tick to compare with.
    EXPECT_EQ(running.tick, match.tick + 30);
    EXPECT_EQ(arena.snapshot.positions.size(), 14u);
    EXPECT_EQ(std::count_if(arena.flyers.begin(), arena.flyers.end(), [](const auto& f) { return !f; }), 1);
    EXPECT_GT(*arena.last_advance, match.tick / 24.0);
}

// The process-wide pack stack is built once: ctest runs each test in a
// process of its own.
TEST_F(ArenaGpu, APackStadiumReplacesTheOldOneAndItsSwitchesApply) {
    const auto library = dir.path() / "library";
    // The pack counts only because the profile on the next line switches on the same id, so the
    // two strings have to agree.
    const auto pack = zvk_testing::write_pack(library / "packs" / "scenery", {.id = "test.scenery"});
    zvk_testing::write_file(library, "profile.ron", zvk_testing::profile_ron({.packs = {{"test.scenery", true}}}));
    // The names are given out of order and with one in capitals. STADIUM.glb must be recognised
    // whatever its case, and the other two must come out sorted, a.glb before b.glb.
    const auto folder = zvk_testing::write_scenery(pack / "stadiums" / "sum_fe", {"b.glb", "STADIUM.glb", "a.glb"},
                                                   "Stadium(hoops: false, flags: false, sky_scale: 2.0, far: 500.0)");
    // The pack's stadium takes the old one's place: no line for its absence.
    std::filesystem::remove(data.path() / "stadium/sum_fe/gfx/stadium.fpm");
    auto vfs = Vfs::open(data.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    const MatchSpec spec{"sum_fe", "hoopnorm", {"England", "France"}, 1, "Intl", std::nullopt, "skyhp"};
    const auto match = spec.start(*vfs, 1).value();
    std::ostringstream log;
    auto arena = zvk_game::arena::Arena::load(gpu, *renderer, *vfs, spec, match, log);
    ASSERT_EQ(arena.stadium.size(), 1u);
    EXPECT_EQ(arena.stadium[0].name, (folder / "STADIUM.glb").string());
    ASSERT_EQ(arena.extras.size(), 2u);
    EXPECT_EQ(arena.extras[0].name, (folder / "a.glb").string());
    EXPECT_EQ(arena.extras[1].name, (folder / "b.glb").string());
    // The match still has its six hoops; hoops: false only takes their models out of the arena.
    EXPECT_TRUE(arena.hoops.empty());
    EXPECT_TRUE(arena.flags.models.empty());
    EXPECT_EQ(arena.far, 500.0f);
    ASSERT_EQ(arena.sky.size(), 1u);
    // A sky_scale of 2 belongs on the axes of the matrix but not in its last element. With 2 there
    // as well, the division by w would undo the scaling: 2x / 2 is x again.
    EXPECT_EQ(arena.sky[0].transform[0], 2.0f);
    EXPECT_EQ(arena.sky[0].transform[15], 1.0f);
    const std::string text = log.str();
    // The old model was deleted above, so if the loader still looked for it, its name would appear
    // in the log.
    EXPECT_EQ(text.find("stadium.fpm"), std::string::npos) << text;
    EXPECT_NE(text.find((folder / "STADIUM.glb").string() + ": remastered scenery\n"), std::string::npos) << text;
}

// A far distance that is not a number leaves the camera's far, not a
// made-up one.
TEST_F(ArenaGpu, APackStadiumFarThatIsNotANumberKeepsTheCamerasFar) {
    const auto library = dir.path() / "library";
    const auto pack = zvk_testing::write_pack(library / "packs" / "scenery", {.id = "test.scenery"});
    zvk_testing::write_file(library, "profile.ron", zvk_testing::profile_ron({.packs = {{"test.scenery", true}}}));
    // Hoops, flags and sky scale take plain values here, so the far distance is the one unusual
    // entry.
    zvk_testing::write_scenery(pack / "stadiums" / "sum_fe", {"stadium.glb"},
                               "Stadium(hoops: true, flags: true, sky_scale: 1.0, far: NaN)");
    auto vfs = Vfs::open(data.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    const MatchSpec spec{"sum_fe", "hoopnorm", {"England", "France"}, 1, "Intl", std::nullopt, "skyhp"};
    const auto match = spec.start(*vfs, 1).value();
    std::ostringstream log;
    auto arena = zvk_game::arena::Arena::load(gpu, *renderer, *vfs, spec, match, log);
    ASSERT_EQ(arena.stadium.size(), 1u) << log.str();
    zvk_render::Camera camera;
    // Setting the far by hand gives a known value to find again: view_cameras must hand back 2000
    // and let neither NaN nor another number through.
    camera.far = 2000.0f;
    EXPECT_EQ(arena.view_cameras(camera, 1.0f).main.far, 2000.0f);
}

// The complete tree has every file, so all 14 slots fill and the log must equal one line exactly.
// Any extra warning from the loader fails this test.
TEST_F(ArenaGpu, TheSyntheticStadiumLoadsWithOnlyTheFlagSummary) {
    ASSERT_NO_FATAL_FAILURE(open_full());
    std::ostringstream log;
    // The capture covers the load alone, and GetCapturedStderr ends it. A capture left open would
    // swallow the output of whatever follows.
    testing::internal::CaptureStderr();
    auto arena = load_full(log);
    // The original look bakes nothing and says nothing of probes.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(renderer->lighting, nullptr);
    EXPECT_EQ(log.str(), "stadium/england/game/wavyflags.cli: 2 flags drawn\n");
    EXPECT_EQ(arena.sky.size(), 1u);
    EXPECT_EQ(arena.stadium.size(), 1u);
    EXPECT_EQ(arena.crowd.size(), 1u);
    EXPECT_EQ(arena.hoops.size(), 6u);
    ASSERT_EQ(arena.flags.models.size(), 2u);
    ASSERT_TRUE(arena.lights);
    EXPECT_EQ(arena.lights->sun.colour, (std::array<float, 3>{0.9f, 0.85f, 0.7f}));
    ASSERT_EQ(arena.flyers.size(), 14u);
    for (const auto& flyer : arena.flyers) EXPECT_TRUE(flyer);
    // The water's render stage scrolls its coordinates; the pitch, the
    // stands, the poles and the crowd keep theirs still.
    ASSERT_EQ(arena.stadium[0].materials.size(), 5u);
    for (std::size_t m = 0; m < 5; ++m) EXPECT_EQ(arena.stadium[0].materials[m].animation.has_value(), m == 1) << m;
    // The Whisket is skinned, so the match beats its wings with the flutter.
    ASSERT_TRUE(arena.whisket && arena.whisket->rig && arena.whisket->flutter);
    const auto& flutter = *arena.whisket->flutter;
    // The same clip is sampled at frame 0 and at half its length. Bone 0 has to give equal results
    // and bones 1 and 2 different ones, which shows that the clip moves the wings and not the
    // whole model.
    const auto still = arena.whisket->rig->skin(&flutter, 0);
    const auto beat = arena.whisket->rig->skin(&flutter, flutter.end_frame / 2.0);
    ASSERT_EQ(still.size(), 3u);
    ASSERT_EQ(beat.size(), 3u);
    EXPECT_EQ(still[0], beat[0]) << "the body";
    for (std::size_t wing : {1u, 2u}) EXPECT_NE(still[wing], beat[wing]) << wing;
}

// The decoded clip data a flyer's set shares with every flyer of one read.
const void* set_of(const zvk_game::arena::Flyer& flyer) {
    // The address serves as an identity: two flyers with the same pointer share one decode. The
    // flyer must have a flight, since it is dereferenced unasked; a flyer without clips gives
    // null.
    const auto& sets = flyer.flight->control.sets;
    return sets.empty() || sets[0].empty() ? nullptr : sets[0][0].clip.get();
}

TEST_F(ArenaGpu, EachSetIsReadOnceAndTheSmallSkeletonTakesItsOwn) {
    ASSERT_NO_FATAL_FAILURE(open_full());
    const auto& match = *full_match;
    std::ostringstream log;
    auto arena = load_full(log);
    // One decode per set name: England's flyers share one, France's another.
    std::array<std::set<const void*>, 2> sets;
    for (std::size_t i = 0; i < arena.flyers.size(); ++i) {
        ASSERT_TRUE(arena.flyers[i]) << i;
        // A still model has no flight and so no set to compare; set_of would dereference an empty
        // optional.
        if (!arena.flyers[i]->flight) continue;
        ASSERT_NE(set_of(*arena.flyers[i]), nullptr) << i;
        // A std::set keeps one entry for each distinct address, so a team whose flyers share a
        // decode ends with size 1, while a second decode would make it 2.
        sets[match.players[i].team].insert(set_of(*arena.flyers[i]));
    }
    ASSERT_EQ(sets[0].size(), 1u);
    ASSERT_EQ(sets[1].size(), 1u);
    EXPECT_NE(*sets[0].begin(), *sets[1].begin());

    // Without the small set France's skinned players are left out, each with its line.
    std::filesystem::remove(full.path() / "root/Anims/sma_common.fas");
    // The file is deleted before the tree is opened again, so the second load works from a file
    // system that never had it.
    ASSERT_NO_FATAL_FAILURE(reopen_full());
    std::ostringstream without;
    arena = load_full(without);
    std::string want;
    for (std::size_t i = 0; i < arena.flyers.size(); ++i) {
        const std::string role = zvk_game::arena::role_name(match, i);
        // Six of France's seven players are expected to go, all but the seeker, and the expected
        // text gains their lines in slot order. The log must therefore follow slot order too.
        const bool small = match.players[i].team == 1 && role != "seeker";
        EXPECT_EQ(arena.flyers[i].has_value(), !small) << i;
        if (small) want += fmt::format("teams/France/{}.fpm: root/Anims/sma_common.fas: no clips\n", role);
    }
    EXPECT_EQ(without.str(), "stadium/england/game/wavyflags.cli: 2 flags drawn\n" + want);
}

// A set that parses but does not decode: every player asking for it gets
// the decoding error and its own line, and its slot stays empty.
TEST_F(ArenaGpu, ACorruptSetGivesEachPlayerItsLine) {
    zvk_testing::fas::Set set = zvk_testing::flyer_data::animation_set();
    // One codec in the first animation is enough to spoil the whole set, as the refusal of this
    // tag in the expected lines shows.
    set.anims[0].codecs[1].tag = 0x1234;
    set.anims[0].codecs[1].streamed = {{0, 0, {1, 2, 3}}};
    // This replaces the good set from SetUp and has to happen before the file system is opened.
    data.write("root/Anims/med_common.fas", zvk_testing::fas::write(set));
    auto vfs = Vfs::open(data.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    const MatchSpec spec{"sum_fe", "hoopnorm", {"England", "France"}, 1, "Intl", std::nullopt, "skyhp"};
    const auto match = spec.start(*vfs, 1).value();
    std::ostringstream log;
    auto arena = zvk_game::arena::Arena::load(gpu, *renderer, *vfs, spec, match, log);
    std::vector<std::string> lines;
    std::istringstream in(log.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::size_t at = 0;
    // Hands out the log lines one by one. Past the end it gives a text that matches no
    // expectation, so a log that is too short fails the comparisons instead of reading beyond the
    // vector.
    const auto next = [&]() -> std::string { return at < lines.size() ? lines[at++] : "(no line)"; };
    EXPECT_EQ(next(), "stadium/sum_fe/game/wavyflags.cli: 2 flags drawn");
    for (std::size_t i = 0; i < match.players.size(); ++i) {
        EXPECT_FALSE(arena.flyers[i]) << i;
        const std::string role = zvk_game::arena::role_name(match, i);
        const std::string path = fmt::format("teams/{}/{}.fpm", match.players[i].team == 0 ? "England" : "France", role);
        // This player has no model file, so its single line starts with the model's path and no
        // decoding error comes before it. The other 13 give two lines each, which with the flag
        // line makes 1 + 1 + 26 = 28.
        if (match.players[i].team == 0 && role == "beater2") {
            EXPECT_TRUE(next().starts_with(path + ": ")) << i;
            continue;
        }
        // The error is expected for each player again, not only for the first one that needed the
        // set. France's still models ask for the set as well.
        EXPECT_EQ(next(), "root/Anims/med_common.fas: codec 0x1234 not supported") << i;
        EXPECT_EQ(next(), path + ": root/Anims/med_common.fas: no clips") << i;
    }
    // Every line must have been used up, so a surplus message at the end also fails.
    EXPECT_EQ(at, lines.size()) << log.str();
}

TEST_F(ArenaGpu, TheRemasteredLookAddsOnlyTheProbeLineWithItsCornersAsLists) {
    ASSERT_NO_FATAL_FAILURE(open_full());
    // This must be set before the load, because the probes are baked and reported while loading.
    renderer->remastered = true;
    std::ostringstream log;
    testing::internal::CaptureStderr();
    auto arena = load_full(log);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.str(), "stadium/england/game/wavyflags.cli: 2 flags drawn\n");
    // Each corner a list of numbers in their debug form, whole ones with
    // ".0" (1.0, 60.0: the box's heights); the seconds with two decimals.
    const std::string number = R"((-?\d+\.\d+))";
    // Each list captures three numbers, so groups 1 to 3 are the low corner and 4 to 6 the high
    // one.
    const std::string list = R"(\[)" + number + ", " + number + ", " + number + R"(\])";
    const std::regex line("light probes: 189 over " + list + R"(\.\.)" + list + R"( in \d+\.\d\ds\n)");
    std::smatch got;
    // regex_match has to cover the whole of stderr, so a second line would fail it. The groups
    // below are usable only after a match, hence the fatal check.
    ASSERT_TRUE(std::regex_match(err, got, line)) << err;
    const auto box = arena.probe_bounds(full_match->hoops);
    ASSERT_TRUE(box);
    for (std::size_t k = 0; k < 3; ++k) {
        // The comparison is exact, so the printed digits must be enough to read the same float
        // back.
        EXPECT_EQ(std::stof(got[1 + k].str()), box->first[k]) << err;
        EXPECT_EQ(std::stof(got[4 + k].str()), box->second[k]) << err;
    }
    // Groups 2 and 5 are the y values of the two corners.
    EXPECT_EQ(got[2].str(), "1.0");
    EXPECT_EQ(got[5].str(), "60.0");
    ASSERT_NE(renderer->lighting, nullptr);
    EXPECT_TRUE(renderer->lighting->baked_probes);
}

// Where a world point lands in a width x height picture, or none off it.
std::optional<std::array<int, 2>> pixel_of(const zvk_render::Camera& camera, std::array<float, 3> p, int width,
                                           int height) {
    // The matrix is stored by columns: element k * 4 + r is row r of column k, and the point's
    // fourth coordinate is taken as 1.
    const auto m = camera.view_proj(static_cast<float>(width) / static_cast<float>(height));
    std::array<float, 4> clip{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) clip[r] += m[k * 4 + r] * (k < 3 ? p[k] : 1.0f);
    // Such a point is not in front of the eye, and dividing by a negative w would mirror it into
    // the picture.
    if (clip[3] <= 0) return std::nullopt;
    // Maps -1..1 to pixel columns: 0 in a picture 320 wide gives (0 + 1) / 2 * 320 = 160.
    const int x = static_cast<int>((clip[0] / clip[3] + 1) / 2 * width);
    // Rows count downwards while clip y points up, hence the 1 minus: a y of 0.5 in a height of
    // 200 gives row 50.
    const int y = static_cast<int>((1 - clip[1] / clip[3]) / 2 * height);
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    return std::array<int, 2>{x, y};
}

TEST_F(ArenaGpu, ThePictureShowsTheTestTexturesWhereTheGeometryLies) {
    ASSERT_NO_FATAL_FAILURE(open_full());
    const auto& match = *full_match;
    std::ostringstream log;
    auto arena = load_full(log);
    constexpr int width = 320, height = 200;
    const zvk_render::Camera camera{{0, 40, 60}, {60, 0, 0}, {0, 1, 0}, 1.0f, 1.0f, 3000.0f};
    // The pointers lead into the arena's own vectors, so the arena must stay alive and unchanged
    // while they are used. Crowd, flags and flyers are not in the list, so they cannot cover the
    // sampled points.
    std::vector<const zvk_render::GpuModel*> models;
    for (const auto* list : {&arena.sky, &arena.stadium, &arena.hoops})
        for (const auto& model : *list) models.push_back(&model);
    auto target = zvk_render::Offscreen::create(device, width, height);
    target.render(gpu, *renderer, camera, models);
    const auto rgba = target.read_rgba(gpu);
    ASSERT_TRUE(rgba) << rgba.error();
    // A mismatch is recorded without ending the test, so the colour checks below still run and
    // help to tell what went wrong.
    if (const auto problem = zvk_render::testing::match_golden("arena_england", width, height, *rgba)) ADD_FAILURE() << *problem;
    const auto at = [&](std::array<float, 3> p) {
        const auto px = pixel_of(camera, p, width, height);
        EXPECT_TRUE(px) << p[0] << " " << p[1] << " " << p[2];
        // Four bytes a pixel, row by row: column 160 of row 50 starts at 4 * (50 * 320 + 160) =
        // 64640. A point off the picture reads pixel 0, so the access stays inside the buffer
        // while the check above reports it.
        const std::size_t i = px ? 4 * (static_cast<std::size_t>((*px)[1]) * width + (*px)[0]) : 0;
        return std::array<int, 3>{(*rgba)[i], (*rgba)[i + 1], (*rgba)[i + 2]};
    };
    // The pitch's grass, the moat round it (banks hold BGRA: the water is
    // blue).
    const auto grass = at({60, 0, -40});
    // Channels are compared with each other by a margin, so shading may change the brightness
    // without failing the test.
    EXPECT_GT(grass[1], grass[0] + 40);
    EXPECT_GT(grass[1], grass[2] + 40);
    const auto water = at({133, -0.2f, 0});
    EXPECT_GT(water[2], water[1] + 20);
    EXPECT_GT(water[2], water[0] + 60);

    // A hoop's ring, seen from close by, in the hoop bank's gold; its
    // middle is open.
    const auto& hoop = match.hoops[1].pos;
    const std::array<float, 3> centre{static_cast<float>(hoop[0]), static_cast<float>(hoop[1]), static_cast<float>(hoop[2])};
    const std::array<float, 3> rim{centre[0], centre[1] + 2.4f, centre[2]};
    // The eye stands 10 units away along x and looks at the centre, so the centre falls in the
    // middle of the picture and the rim above it.
    const zvk_render::Camera close{{centre[0] - 10, centre[1] + 1, centre[2]}, centre, {0, 1, 0}, 1.0f, 1.0f, 3000.0f};
    target.render(gpu, *renderer, close, models);
    const auto near = target.read_rgba(gpu);
    ASSERT_TRUE(near) << near.error();
    // Works like at, but with the close camera and the second picture; mixing the two up would
    // sample the wrong pixels.
    const auto near_at = [&](std::array<float, 3> p) {
        const auto px = pixel_of(close, p, width, height);
        EXPECT_TRUE(px) << p[0] << " " << p[1] << " " << p[2];
        const std::size_t i = px ? 4 * (static_cast<std::size_t>((*px)[1]) * width + (*px)[0]) : 0;
        return std::array<int, 3>{(*near)[i], (*near)[i + 1], (*near)[i + 2]};
    };
    const auto ring = near_at(rim);
    EXPECT_GT(ring[0], ring[2] + 80);
    EXPECT_GT(ring[1], ring[2] + 60);
    const auto middle = near_at(centre);
    // Only a pixel that passes both of the ring's margins counts as gold, so whatever shows
    // through the opening may have any other colour.
    EXPECT_FALSE(middle[0] > middle[2] + 80 && middle[1] > middle[2] + 60) << "the ring is open";
}

TEST_F(ArenaGpu, StartRunsTheTeamsTuningScriptsAtTheCappedSkill) {
    auto vfs = Vfs::open(data.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    MatchSpec spec{"england", "hoopnorm", {"England", "France"}, 5, "Intl", std::nullopt, "skyhp"};
    // The synthetic teams shoot at 0.4 + 0.15 x skill.
    const std::vector<std::pair<std::uint32_t, float>> cases = {{5, 0.85f}, {3, 0.85f}, {1, 0.55f}, {0, 0.4f}};
    // A skill of 3 gives 0.4 + 0.45 = 0.85, and 5 must give the same, so the cap is 3. Skill 0
    // leaves the bare 0.4.
    for (const auto& [skill, shooting] : cases) {
        spec.skill = skill;
        const auto match = spec.start(*vfs, 1).value();
        EXPECT_FLOAT_EQ(match.teams[0].shooting_skill, shooting) << skill;
        EXPECT_FLOAT_EQ(match.teams[1].shooting_skill, shooting) << skill;
    }
}

// Takes the box from the hoops when they stand wide apart, otherwise from the stadium model. Wide:
// x reaches 97.5 + 60 = 157.5, and z from 0 - 60 to 10 + 60. Close: half the model's bounds, so
// 100 becomes 50 and 80 becomes 40. Height runs from 1 to 60 both times.
TEST(ArenaProbes, WideHoopsGiveTheBoxAndCloseOnesTheStadiumModels) {
    std::array<zvk_sim::shooting::Hoop, 6> hoops{};
    zvk_game::arena::Arena arena;
    arena.stadium.emplace_back();
    arena.stadium[0].materials.resize(1);
    arena.stadium[0].bounds = std::pair{std::array<float, 3>{-100, 0, -80}, std::array<float, 3>{100, 10, 80}};
    for (std::size_t h = 0; h < 6; ++h) hoops[h].pos = {h < 3 ? -97.5 : 97.5, 10.0, (h % 3) * 5.0};
    EXPECT_EQ(arena.probe_bounds(hoops), (zvk_game::stadium::Box{{-157.5f, 1, -60}, {157.5f, 60, 70}}));
    for (std::size_t h = 0; h < 6; ++h) hoops[h].pos = {h < 3 ? -20.0 : 20.0, 10.0, (h % 3) * 15.0};
    EXPECT_EQ(arena.probe_bounds(hoops), (zvk_game::stadium::Box{{-50, 1, -40}, {50, 60, 40}}));
    arena.stadium.clear();
    // The hoops are still the close ones, so without a stadium model there is nothing left to take
    // a box from.
    EXPECT_FALSE(arena.probe_bounds(hoops));
}

TEST(ArenaRequests, LeftOrRightPicksTheSecondNameOnThePositiveSide) {
    using zvk_game::arena::requests::left_or_right;
    const zvk_game::arena::Vec3d at{0, 0, 0}, forward{0, 0, 1};
    // Facing +z, a point at +x gives atan2(dx, 0) > 0.
    const auto right = left_or_right(3, at, forward, "left", "right", 5, 0);
    EXPECT_EQ(right.player, 3u);
    ASSERT_EQ(right.clips.size(), 1u);
    EXPECT_EQ(right.clips[0], (zvk_game::flyer::Clip{"right", 1.0f, 0.0f}));
    // The mirrored point gives a negative angle and so the first name.
    EXPECT_EQ(left_or_right(3, at, forward, "left", "right", -5, 0).clips[0].name, "left");
    // Straight ahead the angle is 0: the first name.
    EXPECT_EQ(left_or_right(3, at, forward, "left", "right", 0, 5).clips[0].name, "left");
    EXPECT_EQ(zvk_game::arena::requests::one(1, "wave").clips[0], (zvk_game::flyer::Clip{"wave", 1.0f, 0.0f}));
}

}  // namespace

TEST_F(ArenaGpu, LoadsTheEffectsAndTellsTheirCountsOnRequest) {
    // The effects join the tree that SetUp wrote, before the file system is opened on it.
    zvk_testing::game_data::Sink sink(data.path());
    zvk_testing::game_data::write_effects(sink);
    ASSERT_TRUE(sink.status());
    auto vfs = Vfs::open(data.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    const MatchSpec spec{"sum_fe", "hoopnorm", {"England", "France"}, 1, "Intl", std::nullopt, "skyhp"};
    const auto match = spec.start(*vfs, 1).value();
    std::ostringstream log;
    // The line of counts is printed during the load, so the switch has to be on beforehand.
    env.set("ZVK_FX_DEBUG", "1");
    testing::internal::CaptureStderr();
    auto arena = zvk_game::arena::Arena::load(gpu, *renderer, *vfs, spec, match, log);
    const std::string err = testing::internal::GetCapturedStderr();
    // This holds as soon as one of the three lists has an entry; it does not ask for all of them.
    EXPECT_FALSE(arena.fx.geoms.empty() && arena.fx.descriptors.empty() && arena.fx.trails.empty());
    ASSERT_TRUE(arena.effects);
    EXPECT_FALSE(arena.fx.textures.empty());  // every named texture was looked up
    const std::string line = fmt::format("effects: {} geometry, {} particle emitters, {} trails\n",
                                         arena.fx.geoms.size(), arena.fx.descriptors.size(), arena.fx.trails.size());
    // The line is searched for rather than compared with all of stderr, so other output beside it
    // is allowed.
    EXPECT_NE(err.find(line), std::string::npos) << err;
}

TEST_F(ArenaGpu, SplitScreenDrawsTheTwoViewsIntoTheirHalves) {
    ASSERT_NO_FATAL_FAILURE(open_full());
    const auto& match = *full_match;
    std::ostringstream log;
    auto arena = load_full(log);
    // The upper view looks down at the pitch, the lower one up at the sky.
    zvk_game::matchcam::View down{{0, 40, 60}, {0.6f, -0.4f, -0.6f}, {0, 1, 0}, 70};
    // The two directions are nearly opposite, so the halves show clearly different pictures and
    // the seam can be found.
    zvk_game::matchcam::View up{{0, 2, 0}, {0, 1, 0.05f}, {0, 0, 1}, 70};
    // Previous and current view are the same, so blending between them gives that view whatever
    // the alpha.
    arena.views = zvk_game::arena::Arena::ViewPair{down, down};
    arena.split.emplace();
    arena.split->views = zvk_game::arena::Arena::ViewPair{up, up};
    const auto camera = zvk_game::arena::camera_of(*arena.views, 1.0f);
    // The view's 70 degrees are multiplied by 0.75 and turned into radians: 52.5 degrees, about
    // 0.916.
    EXPECT_FLOAT_EQ(camera.fov_y, 70 * 0.75f * 0.017453292f);
    EXPECT_EQ(camera.far, 2000.0f);
    constexpr std::uint32_t width = 1280, height = 720;
    auto target = zvk_render::Offscreen::create(device, width, height);
    arena.draw_world(gpu, *renderer, target.colour_view, target.depth_view, width, height, match, camera, 1.0f);
    const auto rgba = target.read_rgba(gpu);
    ASSERT_TRUE(rgba) << rgba.error();
    if (const auto problem = zvk_render::testing::match_golden("arena_split", width, height, *rgba)) ADD_FAILURE() << *problem;
    // Copies one row of the picture, 4 * 1280 = 5120 bytes.
    const auto row = [&](std::uint32_t y) {
        return std::vector<std::uint8_t>(rgba->begin() + 4 * y * width, rgba->begin() + 4 * (y + 1) * width);
    };
    EXPECT_EQ(row(0).size(), 4u * width);
    // With 720 rows the halves meet at 360, so these are the last row of the upper view and the
    // first of the lower.
    EXPECT_NE(row(359), row(360));
    // Each half is one picture: rows within a half agree more than across the seam.
    const auto differ = [&](std::uint32_t a, std::uint32_t b) {
        const auto ra = row(a), rb = row(b);
        std::size_t n = 0;
        for (std::size_t i = 0; i < ra.size(); ++i) n += ra[i] != rb[i];
        return n;
    };
    // Rows 600 and 601 both lie in the lower half. Counting unequal bytes rather than asking for
    // equal rows lets neighbouring rows differ a little.
    EXPECT_LT(differ(600, 601), differ(359, 360));
}
