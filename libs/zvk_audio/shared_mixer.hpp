#pragma once
// The mixer lock: the one mixer behind a plain mutex, shared by the output's
// callback thread and every main-thread user.
//
// Threads: `render` is the callback thread's one call; it frees nothing.
// Every other user calls `lock` and works through the guard for a few short
// calls; when the guard goes, the sounds and voices the mixer has finished
// with are taken out under the lock and freed after it is released.

#include <mutex>
#include <span>

#include "zvk_audio/mixer.hpp"

namespace zvk_audio {

class SharedMixer {
public:
    explicit SharedMixer(std::uint32_t sample_rate) : mixer_(sample_rate), rate_(mixer_.sample_rate()) {}

    // Fixed when made, so readable without the lock.
    std::uint32_t sample_rate() const { return rate_; }

    class Guard {
    public:
        explicit Guard(SharedMixer& owner) : owner_(&owner), lock_(owner.mutex_) {}
        ~Guard() {
            mixer::Mixer::Retired done = owner_->mixer_.take_retired();
            lock_.unlock();
        }  // `done` is freed here, outside the lock
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        mixer::Mixer* operator->() const { return &owner_->mixer_; }
        mixer::Mixer& operator*() const { return owner_->mixer_; }

    private:
        SharedMixer* owner_;
        std::unique_lock<std::mutex> lock_;
    };

    Guard lock() { return Guard(*this); }

    void render(std::span<float> buffer) {
        const std::lock_guard<std::mutex> hold(mutex_);
        mixer_.render(buffer);
    }

private:
    std::mutex mutex_;
    mixer::Mixer mixer_;
    const std::uint32_t rate_;
};

}  // namespace zvk_audio
