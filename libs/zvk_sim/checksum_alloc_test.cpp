// The checksum runs every tick of an online match: it must not allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "testing/trail_builder.hpp"
#include "zvk_sim/world.hpp"

namespace {
std::atomic<long> allocations{0};
}

// Counting replacements of the global allocation functions, over malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(Checksum, AllocatesNothing) {
    const zvk_sim::console::Console c;
    zvk_sim::world::Match m(c, 5);
    m.start_toss();
    m.teams[0].state = zvk_sim::world::carrier::Pass{3, {0.1, 0.2, 0.30000000000000004}};
    m.players[3].queue.resize(2);
    m.use_spline(zvk_testing::trail_course());
    m.start_race();
    for (int k = 0; k < 3; ++k) m.step();
    const long before = allocations.load();
    const std::uint64_t sum = m.checksum();
    EXPECT_EQ(allocations.load(), before);
    EXPECT_EQ(sum, m.checksum());
    // The counter works: building the text as a string does allocate.
    const std::string text = m.state_text();
    EXPECT_GT(allocations.load(), before);
}

}  // namespace
