#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/names/names.hpp"

namespace zvk_frontend::names {

const std::array<TopEntry, 256>& top() {
    static const std::array<TopEntry, 256> table = [] {
        std::array<TopEntry, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            const std::uint8_t byte = static_cast<std::uint8_t>(i);
            // The hash of one byte from 0 is the table value itself; the top
            // bytes of the 256 values are all different.
            const std::uint32_t a = zvk_formats::flow::name_hash_seed(std::span(&byte, 1), 0);
            t[a >> 24] = TopEntry{a, byte};
        }
        return t;
    }();
    return table;
}

std::uint32_t unshift(std::uint32_t value, std::size_t zeros) {
    const auto& t = top();
    for (std::size_t n = 0; n < zeros; ++n) {
        const TopEntry& e = t[value >> 24];
        value = ((value ^ e.value) << 8) | e.index;
    }
    return value;
}

}  // namespace zvk_frontend::names
