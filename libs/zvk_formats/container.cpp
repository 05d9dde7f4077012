/*
 * Cuts a file into header words, data block and table, after checking that the sizes in the header
 * account for each byte. The two spans in the result point into the caller's bytes, which must
 * outlive them.
 */
#include "zvk_formats/container.hpp"

#include <fmt/format.h>

#include "zvk_formats/util.hpp"

namespace zvk_formats::container {

util::Result<Container> split(std::span<const std::uint8_t> bytes) {
    Container c;
    for (std::size_t i = 0; i < c.words.size(); ++i) {
        auto w = util::u32_at(bytes, 4 * i);
        if (!w) return util::fail(w.error());
        c.words[i] = *w;
    }
    // Held in 64 bits so that adding both sizes to 28 cannot wrap.
    const std::uint64_t table = c.words[5];
    const std::uint64_t data = c.words[6];
    if (bytes.size() != 28 + data + table) {
        return util::fail(util::Error::msg("section sizes do not add up to file size"));
    }
    c.data = bytes.subspan(28, data);
    c.table = bytes.subspan(28 + data);
    return c;
}

util::Error unconsumed(std::size_t pos, std::size_t size) {
    return util::Error::msg(fmt::format("stream not fully consumed: {:#x} of {:#x}", pos, size));
}

}  // namespace zvk_formats::container
