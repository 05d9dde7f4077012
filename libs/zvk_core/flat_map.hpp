/*
 * Holds key and value pairs in one vector that stays sorted and free of duplicate keys. The
 * constructors establish that order, and lookups, insertion and removal all find their place
 * through the same binary search, which is correct only while the order holds. Callers get const
 * iterators, so they cannot change a key in place.
 */
#pragma once
// A map kept as one array sorted by key, for tables that are built once and
// then read: one allocation for the whole table, lookups by binary search,
// iteration in key order. Inserting one entry moves the entries after it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace zvk_core {

// Less must be a strict weak ordering and default constructible, since a new one is made for each
// comparison. Two keys count as the same when neither is less than the other; == on keys is used
// only to compare whole maps.
template <class K, class V, class Less = std::less<K>>
class FlatMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    FlatMap() = default;
    FlatMap(std::initializer_list<value_type> entries) : FlatMap(std::vector<value_type>(entries)) {}
    // Of several entries with one key, the first is kept.
    explicit FlatMap(std::vector<value_type> entries) : entries_(std::move(entries)) {
        const auto before = [](const value_type& a, const value_type& b) { return Less{}(a.first, b.first); };
        // Stability keeps equal keys in input order, so the erase below drops the later ones: {2,
        // "first"}, {1, "a"}, {2, "second"} sorts to 1, 2, 2 and leaves "first" for key 2.
        std::stable_sort(entries_.begin(), entries_.end(), before);
        // After sorting, a never comes after b, so "not less" already means equal.
        const auto same = [](const value_type& a, const value_type& b) { return !Less{}(a.first, b.first); };
        entries_.erase(std::unique(entries_.begin(), entries_.end(), same), entries_.end());
    }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    const_iterator find(const K& key) const {
        const auto it = lower(key);
        // The search gives the first key that is not less than the one sought, which may be a
        // larger one. With keys 10 and 30, looking for 20 lands on 30, and Less(20, 30) turns that
        // into end().
        return it != entries_.end() && !Less{}(key, it->first) ? it : end();
    }
    bool contains(const K& key) const { return find(key) != end(); }
    const V& at(const K& key) const {
        const auto it = find(key);
        if (it == end()) throw std::out_of_range("FlatMap::at: no such key");
        return it->second;
    }

    // If the key exists, its value stays and args are not used; otherwise the value is built from
    // args in its sorted place. The pointer holds only until the next insertion or removal, as
    // either may move entries.
    template <class... Args>
    std::pair<V*, bool> try_emplace(const K& key, Args&&... args) {
        auto it = lower(key);
        if (it != entries_.end() && !Less{}(key, it->first)) return {&it->second, false};
        it = entries_.emplace(it, std::piecewise_construct, std::forward_as_tuple(key),
                              std::forward_as_tuple(std::forward<Args>(args)...));
        return {&it->second, true};
    }
    // A missing key is inserted with a value-initialised V, so even a bare read can grow the map.
    V& operator[](const K& key) { return *try_emplace(key).first; }
    std::size_t erase(const K& key) {
        const auto it = lower(key);
        if (it == entries_.end() || Less{}(key, it->first)) return 0;
        entries_.erase(it);
        return 1;
    }

    // Both sides are sorted, so maps with the same entries are equal however they were filled.
    bool operator==(const FlatMap&) const = default;

private:
    typename std::vector<value_type>::iterator lower(const K& key) {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const value_type& e, const K& k) { return Less{}(e.first, k); });
    }
    typename std::vector<value_type>::const_iterator lower(const K& key) const {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const value_type& e, const K& k) { return Less{}(e.first, k); });
    }

    // Strictly ascending by Less at all times.
    std::vector<value_type> entries_;
};

}  // namespace zvk_core
