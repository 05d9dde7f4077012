// The answer a run without cutscenes gives the title's request for its
// intro: the title's layer hears the message "cutscene over" once a
// request comes, and not again until another does.

#include <gtest/gtest.h>

#include <sstream>

#include "testing/game_data/title_session.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_game/fe/current_screen.hpp"

namespace {

namespace ev = zvk_vrell::frontend::engine_event;

TEST(CutsceneAnswers, TheLoadedScreenHearsEachNewRequestOnce) {
    zvk_testing::TempDir dir;
    auto made = zvk_testing::game_data::title_session(dir.path());
    ASSERT_TRUE(made) << made.error();
    auto& flow = (*made)->flow;
    // The title's layer keeps the last general message it hears here.
    const std::uint32_t heard = zvk_formats::flow::name_hash("TitleHeard");
    const auto last_heard = [&] { return flow.host.datastore_u32(flow.vm.memory, heard); };
    ASSERT_NE(zvk_game::fe::loaded_screen(flow), nullptr);
    ASSERT_EQ(last_heard(), 0u);

    std::ostringstream err;
    zvk_game::fe::CutsceneAnswers answers;
    answers.frame(flow, err);  // the title asked for its intro on starting
    EXPECT_EQ(last_heard(), 2u);

    flow.host.set_datastore_u32(flow.vm.memory, heard, 0);
    answers.frame(flow, err);  // nothing new asked
    EXPECT_EQ(last_heard(), 0u);

    flow.host.engine_events.push_back(ev::PlayMovie{});
    answers.frame(flow, err);  // not a cutscene
    EXPECT_EQ(last_heard(), 0u);

    flow.host.engine_events.push_back(ev::PlayCutScene{1});
    flow.host.engine_events.push_back(ev::PlayCutScene{2});
    answers.frame(flow, err);
    EXPECT_EQ(last_heard(), 2u);
    EXPECT_EQ(err.str(), "");
}

}  // namespace
