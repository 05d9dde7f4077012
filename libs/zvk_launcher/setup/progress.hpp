#pragma once
// What a background job's worker reports and the window reads: the stage
// text under its lock, the done and total counters, the stop request.
//
// Shared by one worker and the window's thread: `on` and `stage_text`
// take the lock for an instant; the counters and the flag are atomics,
// read and written from either side without locking.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace zvk_launcher::setup {

struct Progress {
    std::mutex lock;
    std::string stage;  // under `lock`
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> stop{false};

    // Replaces the stage text, reusing its storage.
    void on(std::string_view text);
    // A copy of the stage text.
    std::string stage_text();
    bool stopped() const { return stop.load(std::memory_order_relaxed); }
};

}  // namespace zvk_launcher::setup
