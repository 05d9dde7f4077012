#pragma once
// How much decoding one file may do, counted in bytes read from it. Tables in
// the old formats point at each other by offset, so a hostile file can point
// many records at one shared table or array and expand a small file without
// bound. Real files store each table, name and array once, so eight times the
// file (at least 1 MiB) leaves room for any honest sharing.

#include <algorithm>
#include <cstdint>

namespace zvk_formats::util {

struct Budget {
    std::uint64_t limit = 0;
    std::uint64_t used = 0;

    static Budget for_size(std::uint64_t file_size) {
        constexpr std::uint64_t kFloor = std::uint64_t{1} << 20;
        return {std::max(8 * file_size, kFloor), 0};
    }

    // Takes `bytes` unless that would pass the limit, which then stays unspent.
    bool spend(std::uint64_t bytes) {
        if (bytes > limit - used) return false;
        used += bytes;
        return true;
    }
};

}  // namespace zvk_formats::util
