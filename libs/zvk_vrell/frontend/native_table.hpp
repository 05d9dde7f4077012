#pragma once
// The host's natives by name hash. Every native call of every script looks
// its hash up here, so the table is open addressing in a power-of-two array
// kept at most half full: a slot index is a multiply and a shift, where a
// node map's bucket index costs a division and a pointer chase.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zvk_vrell::frontend {

template <class T>
class NativeTable {
public:
    void reserve(std::size_t count) {
        if (2 * count > slots_.size()) rehash(std::bit_ceil(std::max<std::size_t>(2 * count, 16)));
    }
    // Adds `value` under `hash`; false, and the table unchanged, when it
    // holds the hash already.
    bool emplace(std::uint32_t hash, T value) {
        reserve(count_ + 1);
        Slot& s = probe(hash);
        if (s.used) return false;
        s = Slot{hash, true, std::move(value)};
        ++count_;
        return true;
    }
    T* find(std::uint32_t hash) {
        if (slots_.empty()) return nullptr;
        Slot& s = probe(hash);
        return s.used ? &s.value : nullptr;
    }
    const T* find(std::uint32_t hash) const { return const_cast<NativeTable*>(this)->find(hash); }
    bool contains(std::uint32_t hash) const { return find(hash) != nullptr; }
    T& at(std::uint32_t hash) {
        T* v = find(hash);
        if (v == nullptr) throw std::out_of_range("no native with this hash");
        return *v;
    }
    std::size_t size() const { return count_; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        bool used = false;
        T value{};
    };

    // The slot holding `hash`, or the free one where it would go; the table
    // always has a free slot, so the probe ends.
    Slot& probe(std::uint32_t hash) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = ((hash * 0x9E3779B1u) >> shift_) & mask;; i = (i + 1) & mask)
            if (!slots_[i].used || slots_[i].hash == hash) return slots_[i];
    }
    void rehash(std::size_t size) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        shift_ = 32 - std::countr_zero(size);
        for (Slot& s : old)
            if (s.used) probe(s.hash) = std::move(s);
    }

    std::vector<Slot> slots_;  // empty, or a power of two of them
    int shift_ = 32;           // keeps the hash's top bits, as many as index the slots
    std::size_t count_ = 0;
};

}  // namespace zvk_vrell::frontend
