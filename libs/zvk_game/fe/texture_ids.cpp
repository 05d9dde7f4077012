/*
 * Turns a picture's key text into a repeatable texture id.
 */
#include "zvk_game/fe/texture_ids.hpp"

#include <array>

#include "zvk_assets/siphash.hpp"

namespace zvk_game::fe {

std::uint64_t hash(std::string_view key) {
    zvk_assets::SipHash13 h(std::array<std::uint8_t, 16>{});
    h.write({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
    constexpr std::uint8_t end = 0xFF;
    h.write({&end, 1});
    // Clearing bit 63 keeps the id below atlas_base, where atlas ids start.
    return h.finish() & 0x7FFFFFFFFFFFFFFFull;
}

}  // namespace zvk_game::fe
