/*
 * Compresses a buffer into a Tamplex stream by greedy matching. `tamplex_compress` writes the
 * header, then walks the data once: hash chains propose earlier positions, the longest match that
 * a command can express goes to `Encoder::copy`, and unmatched bytes pile up behind `pending`.
 * `Encoder` appends to the same `out` vector and counts commands as it goes. `finish` must come
 * last, since it writes the leftover literals and the stop command; the compressed size is filled
 * in only after that.
 */
#include "testing/tamplex_writer.hpp"

#include <algorithm>
#include <cstdlib>

namespace zvk_testing {

namespace {

constexpr std::size_t window = 1 << 17;  // farthest distance, 131072
constexpr std::size_t hash_bits = 16;
// Candidates tried per position; this bounds the time on repetitive data at the cost of missing
// some longer matches.
constexpr int chain_depth = 16;

struct Encoder {
    std::span<const std::uint8_t> in;
    std::vector<std::uint8_t>& out;
    TamplexStats& stats;
    std::size_t pending = 0;  // start of literals not yet written

    // Writes whole literal runs (multiples of 4, at most 112) up to `end`,
    // leaving 0 to 3 bytes for the next command to carry.
    void flush_runs(std::size_t end) {
        while (end - pending >= 4) {
            // Both limits come from the command byte: 4 bytes give 0xE0 and 112 give 0xFB, while
            // 116 would give 0xFC, which is a stop.
            const std::size_t n = std::min<std::size_t>((end - pending) & ~std::size_t{3}, 112);
            out.push_back(static_cast<std::uint8_t>(0xE0 | ((n - 4) >> 2)));
            out.insert(out.end(), in.begin() + pending, in.begin() + pending + n);
            pending += n;
            ++stats.literal_runs;
        }
    }

    // Needs a pair that `encodable` accepts. The 0 to 3 literals left after the runs are counted
    // in the command and stand right behind it. Length 5 at distance 300 with 2 literals gives d =
    // 299 and the bytes 0x2A 0x2B.
    void copy(std::size_t at, std::size_t length, std::size_t distance) {
        flush_runs(at);
        const auto lit = static_cast<std::uint8_t>(at - pending);
        const std::size_t d = distance - 1;
        if (length <= 10 && distance <= 1024) {
            out.push_back(static_cast<std::uint8_t>(((d >> 8) << 5) | ((length - 3) << 2) | lit));
            out.push_back(static_cast<std::uint8_t>(d & 0xFF));
            ++stats.short_copies;
        } else if (length <= 67 && distance <= 16384) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (length - 4)));
            out.push_back(static_cast<std::uint8_t>((lit << 6) | (d >> 8)));
            out.push_back(static_cast<std::uint8_t>(d & 0xFF));
            ++stats.medium_copies;
        } else {
            // Length 300 at distance 70000 without literals: l = 295 and d = 69999 give 0xD4 0x11
            // 0x6F 0x27.
            const std::size_t l = length - 5;
            out.push_back(static_cast<std::uint8_t>(0xC0 | ((d >> 16) << 4) | ((l >> 8) << 2) | lit));
            out.push_back(static_cast<std::uint8_t>((d >> 8) & 0xFF));
            out.push_back(static_cast<std::uint8_t>(d & 0xFF));
            out.push_back(static_cast<std::uint8_t>(l & 0xFF));
            ++stats.long_copies;
        }
        out.insert(out.end(), in.begin() + pending, in.begin() + at);
        pending = at + length;
    }

    void finish() {
        flush_runs(in.size());
        out.push_back(static_cast<std::uint8_t>(0xFC | (in.size() - pending)));
        out.insert(out.end(), in.begin() + pending, in.end());
        ++stats.stops;
    }
};

// Whether a match of this length and distance has a command at all.
bool encodable(std::size_t length, std::size_t distance) {
    if (length >= 3 && distance <= 1024) return true;
    if (length >= 4 && distance <= 16384) return true;
    return length >= 5 && distance <= window;
}

std::size_t hash3(const std::uint8_t* p) {
    const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v * 2654435761u) >> (32 - hash_bits);
}

}  // namespace

std::vector<std::uint8_t> tamplex_compress(std::span<const std::uint8_t> data, std::uint8_t flag,
                                           TamplexStats* stats) {
    TamplexStats ignored;
    TamplexStats& st = stats != nullptr ? *stats : ignored;
    const std::size_t w = (flag & 0x84) != 0 ? 4 : 3;
    if (w == 3 && data.size() >= (std::size_t{1} << 24)) std::abort();

    std::vector<std::uint8_t> out{flag, 0xFB};
    const bool has_packed_size = (flag & 0x05) == 0x01;
    const std::size_t packed_size_at = out.size();
    if (has_packed_size) out.resize(out.size() + w);
    for (std::size_t k = w; k-- > 0;) out.push_back(static_cast<std::uint8_t>(data.size() >> (8 * k)));

    Encoder enc{data, out, st};
    std::vector<std::int64_t> head(std::size_t{1} << hash_bits, -1);
    std::vector<std::int64_t> prev(window, -1);
    const std::size_t n = data.size();
    auto insert = [&](std::size_t p) {
        if (p + 3 > n) return;
        const std::size_t h = hash3(data.data() + p);
        prev[p % window] = head[h];
        head[h] = static_cast<std::int64_t>(p);
    };

    std::size_t pos = 0;
    while (pos + 3 <= n) {
        std::size_t best_len = 0, best_dist = 0;
        std::int64_t cand = head[hash3(data.data() + pos)];
        const std::size_t max_len = std::min<std::size_t>(1028, n - pos);
        for (int depth = 0; depth < chain_depth && cand >= 0; ++depth) {
            const auto c = static_cast<std::size_t>(cand);
            const std::size_t dist = pos - c;
            // Chains run from newest to oldest, so the rest are farther still, and their `prev`
            // slots may have been reused.
            if (dist > window) break;
            // The match may run past `pos`: in a run of equal bytes it overlaps itself at distance
            // 1.
            std::size_t len = 0;
            while (len < max_len && data[c + len] == data[pos + len]) ++len;
            if (encodable(len, dist) && len > best_len) {
                best_len = len;
                best_dist = dist;
            }
            cand = prev[c % window];
        }
        if (best_len == 0) {
            insert(pos);
            ++pos;
            continue;
        }
        enc.copy(pos, best_len, best_dist);
        // Matched positions are entered too, in order, so later data can match inside them.
        for (std::size_t k = 0; k < best_len; ++k) insert(pos + k);
        pos += best_len;
    }
    enc.finish();

    if (has_packed_size) {
        for (std::size_t k = 0; k < w; ++k) {
            // The size covers the whole output, header included, highest byte first.
            out[packed_size_at + k] = static_cast<std::uint8_t>(out.size() >> (8 * (w - 1 - k)));
        }
    }
    return out;
}

}  // namespace zvk_testing
