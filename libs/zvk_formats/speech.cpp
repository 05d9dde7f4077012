/*
 * Reads a speech bank table from front to back and picks clips from the result. The checked
 * readers turn a read past the end into an error, and parse_bank moves a single offset, `at`,
 * through clip records, padding, masks and the optional partition and history blocks, so the
 * blocks must be read in this order. Its cross-checks compare the stored masks and the clip
 * offsets with the clips just read. pick then works on the finished Bank alone and touches no file
 * bytes.
 */
#include "zvk_formats/speech.hpp"

#include <fmt/format.h>

namespace zvk_formats::speech {

namespace {

using util::fail;

Error truncated() { return Error::msg("truncated"); }

// Unwraps a Result into a const copy, or leaves the calling function with its error. It expands to
// several statements, so it cannot be the unbraced body of an if or a loop.
#define ZVK_TRY(var, expr)                      \
    auto var##_r = (expr);                      \
    if (!var##_r) return fail(var##_r.error()); \
    const auto var = *var##_r

}  // namespace

Result<std::uint8_t> byte(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    if (!util::has_bytes(bytes, at, 1)) return fail(truncated());
    return bytes[at];
}

Result<std::uint16_t> u16le(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    if (!util::has_bytes(bytes, at, 2)) return fail(truncated());
    return util::le16(bytes.data() + at);
}

Result<std::uint32_t> u32le(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    if (!util::has_bytes(bytes, at, 4)) return fail(truncated());
    return util::le32(bytes.data() + at);
}

// An `at` that is already a multiple of 4 comes back at once, without a check against the size.
Result<std::uint64_t> pad(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    for (; at % 4 != 0; ++at) {
        if (at >= bytes.size()) return fail(truncated());
        if (bytes[at] != 0x70) return fail(Error::msg(fmt::format("pad byte 0x{:02x} at +{}", bytes[at], at)));
    }
    return at;
}

Result<Bank> parse_bank(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return fail(truncated());
    ZVK_TRY(end, u16le(bytes, 8));
    ZVK_TRY(reserved, u16le(bytes, 10));
    if (bytes[7] != 0 || reserved != 0) return fail(Error::msg("unexpected header bytes"));

    Bank bank;
    bank.key = util::le16(bytes.data());
    const std::uint16_t subject = util::le16(bytes.data() + 2);
    // 0xFFFF stands for no subject; 0 is a subject like other values.
    if (subject != 0xFFFF) bank.subject = subject;
    const bool partitioned = (bytes[4] & 0x80) != 0;
    bank.slots = bytes[4] & 0x7F;
    bank.history = bytes[6];
    bank.end = end;
    const std::size_t n = bytes[5], w = bank.slots;

    std::uint64_t at = 12;
    bank.clips.reserve(n);
    for (std::size_t i = 0; i < n; ++i, at += 2 + w) {
        if (!util::has_bytes(bytes, at, 2 + w)) return fail(truncated());
        const auto* p = bytes.data() + at;
        // The clip offset is stored high byte first, unlike the little-endian header fields.
        bank.clips.push_back({{p + 2, p + 2 + w}, static_cast<std::uint16_t>(p[0] << 8 | p[1])});
    }
    ZVK_TRY(masks_at, pad(bytes, at));
    at = masks_at;
    for (std::size_t j = 0; j < w; ++j, at += 4) {
        ZVK_TRY(mask, u32le(bytes, at));
        bank.masks.push_back(mask);
    }
    for (std::size_t j = 0; j < w; ++j) {
        std::uint32_t given = 0;
        // Shifting a 32-bit value by 32 or more is undefined, so larger tags must be skipped here.
        for (const BankClip& clip : bank.clips)
            if (clip.tags[j] < 32) given |= 1u << clip.tags[j];
        if (given != bank.masks[j])
            return fail(Error::msg(fmt::format("key {} mask 0x{:x}, clips give 0x{:x}", j, bank.masks[j], given)));
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The last clip has no successor to compare with; equal neighbours count as not rising.
        const bool rises = i + 1 == n || bank.clips[i].offset < bank.clips[i + 1].offset;
        if ((i == 0 && bank.clips[0].offset != 0) || !rises)
            return fail(Error::msg("clip offsets do not start at 0 and rise"));
    }
    if (partitioned) {
        ZVK_TRY(count, byte(bytes, at));
        bank.partition = count;
        ++at;
        // One bit per clip, rounded up to whole bytes: 9 clips take 2.
        const std::uint64_t bitset = (n + 7) / 8;
        if (!util::has_bytes(bytes, at, bitset)) return fail(Error::msg("partition bitset is not clear"));
        for (std::uint64_t k = 0; k < bitset; ++k)
            if (bytes[at + k] != 0) return fail(Error::msg("partition bitset is not clear"));
        at += bitset;
    }
    if (bank.history > 0) {
        ZVK_TRY(lead, byte(bytes, at));
        ++at;
        // The bounds check decides `clear` first, so the loop never indexes past the end.
        bool clear = lead == 0 && util::has_bytes(bytes, at, bank.history);
        for (std::uint64_t k = 0; clear && k < bank.history; ++k) clear = bytes[at + k] == 0xFF;
        if (!clear) return fail(Error::msg("history is not clear"));
        at += bank.history;
    }
    ZVK_TRY(tail, pad(bytes, at));
    if (tail != bytes.size()) return fail(Error::msg(fmt::format("{} bytes left over", bytes.size() - tail)));
    return bank;
}

std::optional<std::size_t> pick(const Bank& bank, std::span<const std::uint32_t> selectors) {
    for (std::size_t c = 0; c < bank.clips.size(); ++c) {
        const auto& tags = bank.clips[c].tags;
        bool fits = true;
        for (std::size_t i = 0; fits && i < tags.size() && i < selectors.size(); ++i)
            fits = tags[i] < 32 && (selectors[i] >> tags[i] & 1) != 0;
        if (fits) return c;
    }
    return std::nullopt;
}

}  // namespace zvk_formats::speech
