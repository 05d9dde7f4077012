// The synthetic front end driven by pad input: screens come up, hand over
// along the flow and draw; the printed steps match the listing beside this
// test, written from the screens' lifecycle.
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/fe_run.hpp"

namespace {

namespace run = zvk_testing::fe_run;
using zvk_testing::fe_front::build;

std::string read(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr auto& kScript = run::kTour;

// Also the driver: prints the steps as the session does (the flow log's
// kinds under ZVK_FLOW_LOG) and each frame's draw list in one line.
TEST(FrontRun, AcceptDownDownAcceptBackPrintsTheListing) {
    auto r = run::start(build());
    ASSERT_TRUE(r);
    const bool flow_log = std::getenv("ZVK_FLOW_LOG") != nullptr;
    std::string printed;
    std::vector<std::uint32_t> counts;
    for (std::size_t f = 0; f < std::size(kScript); ++f) {
        const std::size_t seen = r->manager.steps.size();
        const auto list = r->frame(kScript[f]);
        printed += fmt::format("frame {}\n", f + 1);
        fmt::print("frame {}\n", f + 1);
        for (std::size_t i = seen; i < r->manager.steps.size(); ++i) {
            if (auto line = zvk_vrell::screens::print(r->manager.steps[i], r->manager.flow, true)) printed += *line + "\n";
            if (auto line = zvk_vrell::screens::print(r->manager.steps[i], r->manager.flow, flow_log))
                fmt::print("{}\n", *line);
        }
        fmt::print("{}\n", run::summary(list));
        counts.push_back(r->datastore("FrameCount").value_or(0));
    }
    EXPECT_EQ(printed, read(ZVK_SCREENS_LISTING));
    // "bg" runs once a frame from frame 2 while Title or Menu is up, shared
    // by both during the change; it is taken down with Menu (frame 15) and
    // a fresh copy comes up with Title again (frame 19 onwards).
    EXPECT_EQ(counts[1], 0u);  // built and activated after processing
    for (std::size_t f = 2; f < 15; ++f) EXPECT_EQ(counts[f], counts[f - 1] + 1) << f + 1;
    EXPECT_EQ(counts[16], counts[14]);
    EXPECT_EQ(r->datastore("MenuLoadSet"), zvk_formats::flow::name_hash("SetExtra"));
    EXPECT_EQ(*r->vm.memory.u32(r->host.entry(zvk_testing::fe_front::kReadyEntry)->address),
              zvk_formats::flow::name_hash("Menu"));
}

TEST(FrontRun, QuietStepsNeedTheFlowLog) {
    auto r = run::start(build());
    ASSERT_TRUE(r);
    r->flow_log = false;
    std::vector<std::string> lines;
    for (std::uint16_t word : kScript) {
        r->frame(word);
        for (const std::string& line : r->printed()) lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"entered Title", "entered Menu", "entered Options", "entered Title"}));
}

TEST(FrontRun, SharedLayerIsProcessedAndDrawnOnceAndOutlivesTitle) {
    auto r = run::start(build());
    ASSERT_TRUE(r);
    for (std::size_t f = 0; f < 5; ++f) r->frame(kScript[f]);
    // Frame 5 built Menu over the live "bg"; frames 5 and 6 have both up.
    const std::uint32_t bg = zvk_formats::flow::name_hash("bg");
    std::size_t layer = 0;
    while (r->host.layers[layer].hash != bg) ++layer;
    EXPECT_EQ(r->host.layers[layer].uses, 2u);
    // Menu counts as up too (it is built, Title is in its post-transition):
    // "bg" of both is drawn and processed once.
    r->manager.built[1]->state = 3;
    const auto both = r->manager.draw(r->host, r->vm, r->assets);
    std::size_t bg_sprites = 0;
    for (const auto& s : both.sprites)
        if (s.object < r->host.objects.size() && r->host.objects[s.object].layer == layer) ++bg_sprites;
    EXPECT_EQ(bg_sprites, 2u);
    EXPECT_EQ(both.sprites.size(), 2u + 2u + 3u);  // bg, Title's two, Menu's three entries
    const std::uint32_t before = *r->datastore("FrameCount");
    r->frame(0);  // frame 6: Menu active, Title dismissed at its end
    EXPECT_EQ(*r->datastore("FrameCount"), before + 1);
    EXPECT_TRUE(r->host.layers[layer].active);
    EXPECT_EQ(r->host.layers[layer].uses, 1u);
    // Still Title's (index 0), so its requests are skipped now that Title is gone.
    EXPECT_EQ(r->host.layers[layer].screen, std::optional<std::size_t>(0));
    r->host.requests.push_back({zvk_vrell::frontend::Request::JumpToNode, 0, zvk_formats::flow::name_hash("Options"),
                                layer});
    const std::size_t steps = r->manager.steps.size();
    r->manager.take_requests(r->host, r->vm);
    EXPECT_EQ(r->manager.steps.size(), steps);
    EXPECT_FALSE(r->manager.transition && r->manager.transition->second == 2);
}

TEST(FrontRun, RandomPadInputRunsClean) {
    auto r = run::start(build());
    ASSERT_TRUE(r);
    std::mt19937 rng(7);
    for (int f = 0; f < 1000; ++f) {
        r->frame(static_cast<std::uint16_t>(rng() & 0x3FF));
        for (const auto& s : r->manager.steps)
            ASSERT_FALSE(std::holds_alternative<zvk_vrell::screens::step::ScriptError>(s))
                << std::get<zvk_vrell::screens::step::ScriptError>(s).text;
    }
    EXPECT_GT(r->manager.steps.size(), 10u);
}

}  // namespace
