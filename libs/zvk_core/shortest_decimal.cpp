/*
 * Holds the powers of ten that shortest_decimal looks up by exponent, and turns an integer into
 * digits by way of three eight-digit words instead of a loop.
 */
#include "zvk_core/shortest_decimal.hpp"

#include <cstring>

namespace zvk_core {

namespace detail {

const Pow10 pow10_table[] = {
#include "zvk_core/pow10_table.inc"
};
static_assert(sizeof pow10_table / sizeof pow10_table[0] == 324 - pow10_first + 1);

}  // namespace detail

void write_decimal_digits(char* out, std::uint64_t v, int length) {
    // Right-aligned in 24 places, then the last `length` of them.
    char all[24];
    const std::uint64_t words[3] = {ascii8(static_cast<std::uint32_t>(v / 10000000000000000ull)),
                                    ascii8(static_cast<std::uint32_t>(v / 100000000 % 100000000)),
                                    ascii8(static_cast<std::uint32_t>(v % 100000000))};
    std::memcpy(all, words, sizeof all);
    // With length 5, 12345 is taken from places 19 to 23.
    std::memcpy(out, all + 24 - length, static_cast<std::size_t>(length));
}

}  // namespace zvk_core
