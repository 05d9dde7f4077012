// The draw list told line by line: sprites with their texture names, text
// runs cut to their range, and a run's object chain.

#include <gtest/gtest.h>

#include <sstream>

#include "testing/game_data/title_session.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe/render.hpp"

namespace {

// The newline that ends the last entry adds no empty line, so the number of lines equals the
// number of lines printed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class PrintList : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = zvk_testing::game_data::title_session(dir.path());
        ASSERT_TRUE(made) << made.error();
        session = std::move(*made);
        ASSERT_EQ(session->title.texts.size(), 1u);
    }
    // Calls the overload that takes the chain setting and the stream, so the environment of the
    // test run has no influence.
    std::vector<std::string> print(const zvk_vrell::draw::DrawList& list, bool chain) const {
        std::ostringstream log;
        zvk_game::fe::print_list(list, session->flow.host, *session->disc, chain, log);
        return lines_of(log.str());
    }

    // Declared before the session and therefore destroyed after it, so the folder is still there
    // while the session goes.
    zvk_testing::TempDir dir;
    std::unique_ptr<zvk_testing::game_data::TitleSession> session;
};

TEST_F(PrintList, SpritesByTextureNameAndRunsCutToTheirText) {
    const auto lines = print(session->title, false);
    // Two sprites, one text run and the view.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "sprite 0xca frontend/title/backdrop.fsh at [0.0, 0.0, 0.0, 0.0] size [512.0, 512.0] colour "
              "[1.0, 1.0, 1.0, 1.0] rot [0.0, 0.0, 0.0] flags 0x10080 order 0 material [1, 0, 0, 0, 0]");
    EXPECT_TRUE(lines[1].starts_with("sprite 0xcb frontend/title/crest")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("text 0xca Some(\"Press start\") at [200.0, 420.0, 0.0, 0.0] colour ")) << lines[2];
    // The camera of the layer the title shares with the menu.
    EXPECT_TRUE(lines[3].starts_with("view eye [50.0, 26.0, 50.0, 0.0] dir ")) << lines[3];

    struct Case {
        std::uint16_t first, count;
        std::string text;
    };
    // "Press start" is 11 units long, with "start" beginning at unit 6.
    const Case cases[] = {
        {0, 5, "Some(\"Press\")"},
        {6, 200, "Some(\"start\")"},   // past the end: up to the end
        {40, 3, "Some(\"\")"},         // starts beyond the text
    };
    for (const Case& c : cases) {
        // A new list with nothing but the run gives exactly one line to check.
        zvk_vrell::draw::DrawList list;
        list.texts = session->title.texts;
        list.texts[0].first = c.first;
        list.texts[0].count = c.count;
        const auto out = print(list, false);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(out[0].starts_with("text 0xca " + c.text + " at ")) << out[0];
    }
    // A run on an object that holds no text.
    zvk_vrell::draw::DrawList list;
    list.texts = session->title.texts;
    // The sprite's object has no text to look up, which must read as None and not as an empty
    // text.
    list.texts[0].object = session->title.sprites[0].object;
    EXPECT_TRUE(print(list, false).at(0).starts_with("text 0xca None at ")) << print(list, false).at(0);
}

TEST_F(PrintList, AChainRunsUpThroughTheParentsToTheTop) {
    zvk_vrell::draw::DrawList list;
    list.texts = session->title.texts;
    const auto chained = print(list, true);
    // The run's own line, then its object, then that object's parent, which has no parent itself.
    ASSERT_EQ(chained.size(), 3u);
    EXPECT_TRUE(chained[1].starts_with("    Text 0xc9 flags ")) << chained[1];
    EXPECT_TRUE(chained[2].starts_with("    Null 0xc8 flags ")) << chained[2];

    // Cuts the link in this test's own session, which SetUp makes anew for each test. The chain
    // then ends at the run's object, leaving two lines.
    session->flow.host.objects[list.texts[0].object].parent.reset();
    EXPECT_EQ(print(list, true).size(), 2u);
}

}  // namespace
