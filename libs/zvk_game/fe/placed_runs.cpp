/*
 * Hashes and compares run keys and ages the memory by one frame; `get` moves a reused run into
 * `now_`, so `next_frame` drops only runs left unused.
 */
#include "zvk_game/fe/placed_runs.hpp"

#include <bit>
#include <functional>
#include <string_view>

namespace zvk_game::fe {

std::size_t RunKeyHash::operator()(const RunKey& k) const {
    std::size_t h = std::hash<std::u16string_view>{}(k.text);
    // Coordinates go in as raw bits, matching `operator==`; the font counts by address.
    for (const std::uint64_t word : {std::uint64_t{std::bit_cast<std::uint32_t>(k.x)} << 32 |
                                         std::bit_cast<std::uint32_t>(k.y),
                                     static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k.font))})
        h = (h ^ std::hash<std::uint64_t>{}(word)) * 0x9E3779B97F4A7C15ull;
    return h;
}

bool RunKey::operator==(const RunKey& other) const {
    return font == other.font && std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(other.x) &&
           std::bit_cast<std::uint32_t>(y) == std::bit_cast<std::uint32_t>(other.y) && text == other.text;
}

void PlacedRuns::next_frame() {
    before_ = std::move(now_);
    // A moved-from map has unspecified contents, so it is emptied explicitly.
    now_.clear();
}

void PlacedRuns::clear() {
    now_.clear();
    before_.clear();
}

}  // namespace zvk_game::fe
