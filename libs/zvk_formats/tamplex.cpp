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

// Output is grown in steps of this many bytes ahead of the decoder, so the
// zero-fill `resize` does lands in cache just before being overwritten
// instead of touching the whole buffer once more.
constexpr std::size_t window_step = std::size_t{64} << 10;

// The fast loop may read and write this far past what a command needs: one
// command with its literals reads at most 1 + 112 input bytes and writes at
// most 3 + 1028 output bytes, and the wide copies round up to 16 bytes.
constexpr std::size_t in_slack = 128 + 16;
constexpr std::size_t out_slack = 1040 + 32;

void copy16(std::uint8_t* dst, const std::uint8_t* src) { std::memcpy(dst, src, 16); }

// Copies `n` bytes from `distance` back, 16 at a time where the distance
// allows it; may write up to 15 bytes past the end.
void copy_back(std::uint8_t* dst, std::size_t distance, std::size_t n) {
    const std::uint8_t* src = dst - distance;
    if (distance >= 16) {
        for (std::size_t k = 0; k < n; k += 16) copy16(dst + k, src + k);
    } else if (distance == 1) {
        std::memset(dst, *src, n);
    } else {
        for (std::size_t k = 0; k < n; ++k) dst[k] = src[k];  // overlapping: repeats the tail
    }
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
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(bound));
    std::size_t len = 0;  // bytes of `out` decoded so far
    std::size_t pos = s + w;
    bool stopped = false;

    // Fast loop: while there is slack on both sides, commands run without the
    // truncation checks (the slack rules those out) and copies may overshoot.
    // Every check that can fail on a hostile stream stays, in the same order.
    const std::uint8_t* const in_begin = in.data();
    while (in.size() - pos >= in_slack && !stopped) {
        if (out.size() - len < out_slack) {
            if (out.capacity() - len < out_slack) break;
            out.resize(std::min(out.capacity(), out.size() + window_step));
            continue;
        }
        std::uint8_t* const base = out.data();
        std::uint8_t* const limit = base + out.size() - out_slack;
        const std::uint8_t* ip = in_begin + pos;
        const std::uint8_t* const ip_limit = in_begin + in.size() - in_slack;
        std::uint8_t* op = base + len;
        const std::uint8_t* fault = nullptr;  // where a failing command starts
        while (op <= limit && ip <= ip_limit) {
            const unsigned b0 = ip[0];
            std::size_t literals, copy, distance;
            if (b0 < 0x80) {
                literals = b0 & 0x03;
                copy = ((b0 >> 2) & 0x07) + 3;
                distance = ((b0 & 0x60u) << 3) + ip[1] + 1;
                ip += 2;
            } else if (b0 < 0xC0) {
                literals = ip[1] >> 6;
                copy = (b0 & 0x3F) + 4;
                distance = ((ip[1] & 0x3Fu) << 8) + ip[2] + 1;
                ip += 3;
            } else if (b0 < 0xE0) {
                literals = b0 & 0x03;
                copy = ((b0 & 0x0Cu) << 6) + ip[3] + 5;
                distance = ((b0 & 0x10u) << 12) + (static_cast<unsigned>(ip[1]) << 8) + ip[2] + 1;
                ip += 4;
            } else {
                literals = b0 < 0xFC ? ((b0 & 0x1F) << 2) + 4 : b0 & 0x03;
                const std::uint64_t next = static_cast<std::uint64_t>(op - base) + literals;
                if (next > declared) {
                    fault = ip;
                    break;
                }
                ++ip;
                for (std::size_t k = 0; k < literals; k += 16) copy16(op + k, ip + k);
                op += literals;
                ip += literals;
                if (b0 >= 0xFC) {
                    stopped = true;
                    break;
                }
                continue;
            }
            const std::size_t done = static_cast<std::size_t>(op - base);
            if (distance > done + literals || done + literals + copy > declared) {
                fault = ip - command_length(static_cast<std::uint8_t>(b0));
                break;
            }
            copy16(op, ip);  // at most 3 literals
            op += literals;
            ip += literals;
            copy_back(op, distance, copy);
            op += copy;
        }
        len = static_cast<std::size_t>(op - base);
        pos = static_cast<std::size_t>((fault != nullptr ? fault : ip) - in_begin);
        if (fault != nullptr) break;  // the exact loop below reports it
    }
    if (out.size() < len) out.resize(len);

    while (pos < in.size() && !stopped) {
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
        if (next > out.size()) out.resize(static_cast<std::size_t>(next));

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
