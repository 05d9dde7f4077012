#pragma once
// The load-set table, which only the old game's executable holds: its
// start-up code stores pointers to each set's name and entry list into two
// tables of slots, and the reader recovers them by sweeping that code.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::flow {

inline constexpr std::uint32_t kLoadSetCode = 0x4C1370;
inline constexpr std::uint32_t kLoadSetCodeSize = 20438;
inline constexpr std::uint32_t kLoadSetNames = 0x68D530;  // the name table's first slot
inline constexpr std::uint32_t kLoadSetSlots = 371;

struct LoadSet {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // table order
    std::uint32_t slot = 0;
    std::uint32_t hash = 0;
    bool operator==(const LoadSet&) const = default;
};

// In slot order.
util::Result<std::vector<LoadSet>> loadset_table(std::span<const std::uint8_t> exe);

}  // namespace zvk_formats::flow
