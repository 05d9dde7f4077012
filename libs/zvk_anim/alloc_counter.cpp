/*
 * Replaces the global operator new and delete with malloc and free, and adds one to a shared
 * atomic counter for each plain new made while counting is on.
 */
#include "zvk_anim/alloc_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory, so zero bytes become one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zvk_anim::fixture {

void start_counting() {
    g_allocations = 0;
    g_counting = true;
}

long stop_counting() {
    g_counting = false;
    return g_allocations.load();
}

}  // namespace zvk_anim::fixture
