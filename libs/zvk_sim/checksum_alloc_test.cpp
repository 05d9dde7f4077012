// The checksum runs every tick of an online match: it must not allocate.
#include <gtest/gtest.h>

#include <string>

#include "testing/alloc_counter.hpp"
#include "testing/trail_builder.hpp"
#include "zvk_sim/text_writer.hpp"
#include "zvk_sim/world.hpp"

namespace {

TEST(Checksum, AllocatesNothing) {
    if (!zvk_testing::counts_allocations()) GTEST_SKIP() << "allocations are not counted in this build";
    const zvk_sim::console::Console c;
    zvk_sim::world::Match m(c, 5);
    m.start_toss();
    m.teams[0].state = zvk_sim::world::carrier::Pass{3, {0.1, 0.2, 0.30000000000000004}};
    m.players[3].queue.resize(2);
    m.use_spline(zvk_testing::trail_course());
    m.start_race();
    for (int k = 0; k < 3; ++k) m.step();
    zvk_testing::start_counting();
    const std::uint64_t sum = m.checksum();
    EXPECT_EQ(zvk_testing::stop_counting().allocations, 0);
    EXPECT_EQ(sum, m.checksum());
    // Nor with a memo, once the memo is built, whether it misses or hits.
    zvk_sim::text::NumberMemo memo;
    zvk_testing::start_counting();
    EXPECT_EQ(m.checksum(memo), sum);
    EXPECT_EQ(m.checksum(memo), sum);
    EXPECT_EQ(zvk_testing::stop_counting().allocations, 0);
    // The counter works: building the text as a string does allocate.
    zvk_testing::start_counting();
    const std::string text = m.state_text();
    EXPECT_GT(zvk_testing::stop_counting().allocations, 0);
}

}  // namespace
