/*
 * Keeps a card's contents in an optional byte vector, so an absent save differs from an empty one;
 * a write replaces it whole and a read copies at most the asked number of bytes.
 */
#include <algorithm>
#include <limits>

#include "zvk_vrell/memcard/card.hpp"

namespace zvk_vrell::memcard {

std::optional<std::uint64_t> MemoryCard::free_bytes() {
    return free_space.value_or(std::numeric_limits<std::uint64_t>::max());
}

zvk_core::Result<std::vector<std::uint8_t>, ReadError> MemoryCard::read(std::uint64_t max) {
    if (!image) return zvk_core::fail(ReadError{false});
    const auto n = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(max, image->size()));
    return std::vector<std::uint8_t>(image->begin(), image->begin() + n);
}

std::uint8_t MemoryCard::write(std::span<const std::uint8_t> bytes) {
    // A forced status other than kWritten returns before the stored image is touched.
    if (forced_status != kWritten) return forced_status;
    image.emplace(bytes.begin(), bytes.end());
    return kWritten;
}

bool MemoryCard::remove() {
    const bool had = image.has_value();
    image.reset();
    return had;
}

}  // namespace zvk_vrell::memcard
