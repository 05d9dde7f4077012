// The synthetic game's flow as a player walks it: boot presses, the pads,
// the speech the screens ask for, the match their load sets describe and
// the save the scripts make.
#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include <fmt/format.h>

#include "testing/game_data/game_data.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/disc/packages.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_game/fe/screen_input.hpp"
#include "zvk_game/fematch/events.hpp"
#include "zvk_vrell/memcard/card.hpp"

namespace {

namespace fs = std::filesystem;
namespace ev = zvk_vrell::frontend::engine_event;
using zvk_formats::flow::name_hash;

// A card in memory that counts its writes.
struct CountingCard final : zvk_vrell::memcard::CardIo {
    zvk_vrell::memcard::MemoryCard inner;
    int writes = 0;
    std::optional<std::uint64_t> free_bytes() override { return inner.free_bytes(); }
    bool exists() override { return inner.exists(); }
    zvk_core::Result<std::vector<std::uint8_t>, zvk_vrell::memcard::ReadError> read(std::uint64_t max) override {
        return inner.read(max);
    }
    std::uint8_t write(std::span<const std::uint8_t> bytes) override {
        ++writes;
        return inner.write(bytes);
    }
    bool remove() override { return inner.remove(); }
};

struct Walk {
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::optional<zvk_frontend::session::Flow> flow;
    std::shared_ptr<CountingCard> card = std::make_shared<CountingCard>();
    std::vector<std::string> nodes;  // each node the walk reached, in order

    Walk() {
        if (auto written = zvk_testing::game_data::write_all(dir.path()); !written) {
            ADD_FAILURE() << written.error();
            return;
        }
        vfs = std::move(*zvk_assets::vfs::Vfs::open(dir.path()));
        const std::vector<fs::path> exe = {dir.path() / "ZVK.exe"};
        testing::internal::CaptureStderr();
        auto started = zvk_frontend::session::start_flow(*vfs, exe, std::nullopt);
        testing::internal::GetCapturedStderr();
        if (!started) {
            ADD_FAILURE() << started.error();
            return;
        }
        flow = std::move(*started);
        flow->host.memory_card.card = card;
    }

    // Frames with the boot presses and the key script, as the screen tool
    // runs them.
    void run(std::uint64_t frames, std::string_view pads = {}) {
        const auto script = zvk_game::fe::key_script(pads);
        for (std::uint64_t f = 0; f < frames; ++f) {
            auto& input = flow->host.pads.input[0];
            zvk_game::fe::boot_press(f, std::nullopt, input);
            zvk_game::fe::apply_key_script(script, f, input);
            step();
        }
    }

    // One frame with frame `f`'s boot press (none at 0).
    void frame(std::uint64_t f) {
        zvk_game::fe::boot_press(f, std::nullopt, flow->host.pads.input[0]);
        step();
    }

    void step() {
        flow->manager.frame(flow->host, flow->vm);
        const std::string node = flow->node_name(flow->manager.node);
        if (nodes.empty() || nodes.back() != node) nodes.push_back(node);
    }

    std::optional<std::uint32_t> stored(std::string_view name) const {
        return flow->host.datastore_u32(flow->vm.memory, name_hash(name));
    }
};

TEST(FeFlow, BootPressesWalkToTheExhibitionAndItsSave) {
    Walk w;
    ASSERT_TRUE(w.flow);
    w.run(400);
    // Round and round: the menu's first entry again once the save is made.
    const std::vector<std::string> round = {"Title", "Menu", "Exhibition", "Saving", "Menu", "Exhibition", "Saving"};
    ASSERT_GE(w.nodes.size(), round.size());
    EXPECT_EQ(std::vector<std::string>(w.nodes.begin(), w.nodes.begin() + 7), round);
    // The exhibition's load sets describe France against England at england.
    const auto& sets = w.flow->load_sets;
    const auto set_name = [&](std::string_view entry) -> std::string {
        const auto value = w.stored(entry);
        if (!value) return "?";
        const auto* set = zvk_frontend::disc::load_set(sets, *value);
        return set ? set->name : "?";
    };
    EXPECT_EQ(set_name("StadiumLoadSet"), "Stadium_England");
    EXPECT_EQ(set_name("Team1LoadSet"), "Team_France");
    EXPECT_EQ(set_name("Team2LoadSet"), "Team_England");
    EXPECT_EQ(set_name("MatchDescLoadSet"), "Match_Skyhoop");
    EXPECT_EQ(w.stored("SkillLevel"), 2u);
    // The saving screen wrote the card on each visit, every entry of the
    // save in it.
    EXPECT_EQ(w.card->writes, 2);
    ASSERT_TRUE(w.card->inner.image);
    EXPECT_EQ(*w.card->inner.image, w.flow->host.memory_card.image);
    for (const std::string& line : w.flow->host.messages) EXPECT_EQ(line.find("missing"), std::string::npos) << line;

    // Each screen asked for its speech once.
    std::vector<std::string> speech;
    for (const auto& e : w.flow->host.engine_events) {
        if (const auto* s = std::get_if<ev::FrontendSpeech>(&e)) speech.push_back(fmt::format("fe {} {}", s->a, s->b));
        if (const auto* s = std::get_if<ev::ChallengeSpeech>(&e)) speech.push_back(fmt::format("chal {} {}", s->a, s->b));
    }
    ASSERT_GE(speech.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(speech.begin(), speech.begin() + 5),
              (std::vector<std::string>{"fe 1 17", "fe 1 1", "fe 1 5", "fe 1 1", "fe 1 5"}));
}

TEST(FeFlow, ThePadsReachTheTrainingBriefing) {
    Walk w;
    ASSERT_TRUE(w.flow);
    w.run(70, "50:Down, 52:Choose");
    EXPECT_EQ(w.nodes, (std::vector<std::string>{"Title", "Menu", "Training"}));
    ASSERT_FALSE(w.flow->host.engine_events.empty());
    const auto* last = std::get_if<ev::ChallengeSpeech>(&w.flow->host.engine_events.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->a, 3u);
    EXPECT_EQ(last->b, 2u);
    EXPECT_EQ(w.card->writes, 0);  // nothing saved on this way
}

TEST(FeFlow, TheExhibitionsSecondEntryPlaysTheMatchOnItsOwnScreen) {
    Walk w;
    ASSERT_TRUE(w.flow);
    // The boot presses reach the exhibition; down picks its second entry
    // before the next press accepts it.
    w.run(130, "90:Down");
    ASSERT_EQ(w.nodes, (std::vector<std::string>{"Title", "Menu", "Exhibition", "Match"}));
    int asked = 0;
    for (const auto& event : w.flow->host.engine_events) asked += std::holds_alternative<ev::InitMatch>(event);
    EXPECT_EQ(asked, 1);
    // Only the match's layer is up: nothing of the menus is drawn over it.
    const auto& screen = *w.flow->manager.built[*w.flow->manager.current];
    EXPECT_EQ(screen.layers.size(), 1u);
    // What the match run asks once its match is over.
    zvk_game::fematch::leave_screen(*w.flow);
    for (int k = 0; k < 60; ++k) w.frame(0);
    EXPECT_EQ(w.nodes.back(), "Menu");
    int left = 0;
    for (const auto& event : w.flow->host.engine_events) left += std::holds_alternative<ev::DeInitMatch>(event);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(w.card->writes, 0);
    for (const std::string& line : w.flow->host.messages) EXPECT_EQ(line.find("nowhere"), std::string::npos) << line;
}

}  // namespace
