/*
 * Routes the replaced global operators through one allocate and one release function, which update
 * process-wide atomic counters while a flag is set. A test brackets the code under measurement
 * with start and stop, and allocations by other threads in between count too.
 */
#include "testing/alloc_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime brings its own allocation functions.
#if defined(__SANITIZE_THREAD__)
#define ZVK_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZVK_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef ZVK_COUNTS_ALLOCATIONS
#define ZVK_COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_frees{0};
std::atomic<std::size_t> g_bytes{0};
}  // namespace

#if ZVK_COUNTS_ALLOCATIONS
namespace {
void* allocate(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        g_bytes.fetch_add(n, std::memory_order_relaxed);
    }
    // `malloc(0)` may return null, which would look like exhaustion here, while operator new must
    // give a non-null pointer.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void release(void* p) {
    // Deleting null is not counted. Blocks allocated before counting began are, so frees can
    // exceed allocations.
    if (p && g_counting.load(std::memory_order_relaxed)) g_frees.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
#pragma GCC diagnostic pop
#endif

namespace zvk_testing {

bool counts_allocations() { return ZVK_COUNTS_ALLOCATIONS != 0; }

// Zeroes the counters before raising the flag, so no counted call is wiped out.
void start_counting() {
    g_allocations = 0;
    g_frees = 0;
    g_bytes = 0;
    g_counting = true;
}

AllocCount stop_counting() {
    g_counting = false;
    return {g_allocations.load(), g_frees.load(), g_bytes.load()};
}

}  // namespace zvk_testing
