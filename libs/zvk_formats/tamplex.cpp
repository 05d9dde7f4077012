#include "zvk_formats/tamplex.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace zvk_formats::tamplex {

namespace {

using util::Error;
using util::fail;

// The most output one input byte can produce: a 4-byte command copies up to
// 1028 bytes. Bounds the first allocation by what the data can hold.
constexpr std::uint64_t max_ratio = 257;

Error size_mismatch(std::uint64_t got, std::uint64_t declared) {
    return Error::msg(fmt::format("Tamplex size mismatch: got {}, header says {}", got, declared));
}

struct Command {
    std::size_t length = 1;  // command bytes
    std::size_t literals = 0;
    std::size_t copy = 0;
    std::size_t distance = 0;
    bool stop = false;
};

Command decode_command(const std::uint8_t* b) {
    const unsigned b0 = b[0];
    Command c;
    if (b0 < 0x80) {
        c.length = 2;
        c.literals = b0 & 0x03;
        c.copy = ((b0 >> 2) & 0x07) + 3;
        c.distance = ((b0 & 0x60u) << 3) + b[1] + 1;
    } else if (b0 < 0xC0) {
        c.length = 3;
        c.literals = b[1] >> 6;
        c.copy = (b0 & 0x3F) + 4;
        c.distance = ((b[1] & 0x3Fu) << 8) + b[2] + 1;
    } else if (b0 < 0xE0) {
        c.length = 4;
        c.literals = b0 & 0x03;
        c.copy = ((b0 & 0x0Cu) << 6) + b[3] + 5;
        c.distance = ((b0 & 0x10u) << 12) + (static_cast<unsigned>(b[1]) << 8) + b[2] + 1;
    } else if (b0 < 0xFC) {
        c.literals = ((b0 & 0x1F) << 2) + 4;
    } else {
        c.literals = b0 & 0x03;
        c.stop = true;
    }
    return c;
}

std::size_t command_length(std::uint8_t b0) {
    if (b0 < 0x80) return 2;
    if (b0 < 0xC0) return 3;
    if (b0 < 0xE0) return 4;
    return 1;
}

}  // namespace

util::Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> in) {
    if (in.size() < 2 || in[1] != 0xFB) {
        const auto head = in.first(std::min<std::size_t>(in.size(), 2));
        return fail(Error::msg(fmt::format("not Tamplex (header [{:02x}])", fmt::join(head, ", "))));
    }
    const std::uint8_t flag = in[0];
    const std::size_t w = (flag & 0x84) != 0 ? 4 : 3;
    const std::size_t s = (flag & 0x05) == 0x01 ? 2 + w : 2;
    if (in.size() < s + w) return fail(Error::truncated(s, w));
    std::uint64_t declared = 0;
    for (std::size_t k = 0; k < w; ++k) declared = (declared << 8) | in[s + k];

    const std::uint64_t bound = std::min<std::uint64_t>(declared, max_ratio * in.size());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bound));
    std::size_t len = 0;  // bytes of `out` decoded so far

    std::size_t pos = s + w;
    while (pos < in.size()) {
        const std::size_t need = command_length(in[pos]);
        if (in.size() - pos < need) return fail(Error::truncated(in.size(), 1));
        const Command c = decode_command(in.data() + pos);
        pos += c.length;
        if (in.size() - pos < c.literals) return fail(Error::truncated(pos, c.literals));
        if (c.copy > 0 && c.distance > len + c.literals) {
            return fail(Error::msg(fmt::format("back-reference {} before start of output", c.distance)));
        }
        const std::uint64_t next = static_cast<std::uint64_t>(len) + c.literals + c.copy;
        if (next > declared) return fail(size_mismatch(next, declared));
        if (next > out.size()) out.resize(static_cast<std::size_t>(next));  // only past a wrong bound

        if (c.literals > 0) std::memcpy(out.data() + len, in.data() + pos, c.literals);
        len += c.literals;
        pos += c.literals;
        if (c.copy > 0) {
            std::uint8_t* dst = out.data() + len;
            const std::uint8_t* src = dst - c.distance;
            if (c.distance >= c.copy) {
                std::memcpy(dst, src, c.copy);
            } else if (c.distance == 1) {
                std::memset(dst, *src, c.copy);
            } else {
                for (std::size_t k = 0; k < c.copy; ++k) dst[k] = src[k];  // overlapping: repeats the tail
            }
            len += c.copy;
        }
        if (c.stop) break;
    }
    if (len != declared) return fail(size_mismatch(len, declared));
    out.resize(len);
    return out;
}

}  // namespace zvk_formats::tamplex
