#pragma once
// Recent answers of the public catalogue reads, so that a page asked for
// again is not built again. An entry is good while no write has been made
// through this process since it was built (the process's own writes show
// at once) and for at most the settings' time (writes of other processes
// sharing one PostgreSQL database show within it). Safe from every
// request thread at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "zvk_store/http/message.hpp"

namespace zvk_store::http {

class AnswerCache {
public:
    // A lifetime of 0 keeps nothing.
    AnswerCache(std::chrono::milliseconds lifetime, std::size_t capacity) : lifetime_(lifetime), capacity_(capacity) {}

    // The key of a request that may be kept, none for any other.
    static std::optional<std::string> key_of(const Request& request);

    // Read before the answer is built and passed to `put` with it.
    std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
    std::optional<Answer> get(const std::string& key, std::chrono::steady_clock::time_point now) const;
    void put(const std::string& key, std::uint64_t generation, std::chrono::steady_clock::time_point now, Answer answer);
    // Every write calls this once it is done.
    void wrote() { generation_.fetch_add(1, std::memory_order_acq_rel); }

private:
    struct Entry {
        std::uint64_t generation = 0;
        std::chrono::steady_clock::time_point made;
        Answer answer;
    };
    std::chrono::milliseconds lifetime_;
    std::size_t capacity_;
    std::atomic<std::uint64_t> generation_{0};
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace zvk_store::http
