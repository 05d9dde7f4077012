#pragma once
// A bounded channel between threads: one or more senders, one receiver. A
// send waits while the channel is full and fails once the receiver is gone;
// the receiver only tries, and learns when every sender is gone.
//
// Threads: each Sender and the Receiver belong to one thread at a time;
// different ends may be used from different threads at once.

#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "zvk_core/result.hpp"

namespace zvk_core {

enum class TryReceiveError { Empty, Closed };

namespace detail {

template <class T>
struct ChannelState {
    explicit ChannelState(std::size_t capacity) : capacity(capacity) {}
    std::mutex mutex;
    std::condition_variable space;  // a slot freed, or the receiver left
    std::deque<T> queue;
    std::size_t capacity;
    std::size_t senders = 1;
    bool receiver = true;
};

}  // namespace detail

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        --state_->senders;
    }

    // Waits while the channel is full. False, with the value dropped, once
    // the receiver is gone.
    bool send(T value) {
        assert(state_);
        std::unique_lock lock(state_->mutex);
        state_->space.wait(lock, [&] { return !state_->receiver || state_->queue.size() < state_->capacity; });
        if (!state_->receiver) return false;
        state_->queue.push_back(std::move(value));
        return true;
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        Receiver gone(std::move(*this));
        state_ = std::move(other.state_);
        return *this;
    }
    ~Receiver() {
        if (!state_) return;
        std::deque<T> left;  // dropped outside the lock
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver = false;
            left.swap(state_->queue);
        }
        state_->space.notify_all();
    }

    // The oldest queued value without waiting; Closed only once nothing is
    // queued and every sender is gone.
    Result<T, TryReceiveError> try_receive() {
        assert(state_);
        std::unique_lock lock(state_->mutex);
        if (state_->queue.empty())
            return fail(state_->senders == 0 ? TryReceiveError::Closed : TryReceiveError::Empty);
        T value = std::move(state_->queue.front());
        state_->queue.pop_front();
        lock.unlock();
        state_->space.notify_one();
        return value;
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

// A channel that holds at most `capacity` values (at least 1).
template <class T>
std::pair<Sender<T>, Receiver<T>> channel(std::size_t capacity) {
    auto state = std::make_shared<detail::ChannelState<T>>(capacity == 0 ? 1 : capacity);
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace zvk_core
