/*
 * Reads the audio containers from byte spans and reports malformed input as error results. The
 * table parser checks that the node ranges tile the file list, and lookup then finds a file
 * through two hashes, one for the folder and one for the name. For sound data, the run reader
 * calls the stream walker at each SCHl magic, and the walker takes its description from the tag
 * parser before it follows the chunk sizes to SCEl. Offsets in results and messages count from the
 * start of the span passed in.
 */
#include "zvk_formats/audio.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"

namespace zvk_formats::audio {

namespace {

using util::fail;

constexpr std::uint32_t kSCHl = 0x6C484353;  // "SCHl" read little-endian
constexpr std::uint32_t kSCCl = 0x6C434353;
constexpr std::uint32_t kSCDl = 0x6C444353;
constexpr std::uint32_t kSCEl = 0x6C454353;

// Folds the byte, shifts it in, then moves the top four bits down onto bits 4 to 7 and clears
// them, so that the next shift loses nothing. "AB" goes 0x61, then 0x610 + 0x62 = 0x672.
std::uint32_t hash_step(std::uint32_t h, std::uint8_t b) {
    if (b == 0x2F) b = 0x5C;
    if (b >= 0x41 && b <= 0x5A) b = static_cast<std::uint8_t>(b + 0x20);
    h = (h << 4) + b;
    const std::uint32_t g = h & 0xF0000000u;
    return (h ^ (g >> 24)) & ~g;
}

// The length is tested before the compare, so a position near the end gives false. All four bytes
// count, NULs included, as "PT\0\0" needs.
bool magic_at(std::span<const std::uint8_t> bytes, std::size_t at, const char* magic) {
    return util::has_bytes(bytes, at, 4) && std::memcmp(bytes.data() + at, magic, 4) == 0;
}

}  // namespace

std::uint32_t path_hash(std::string_view text) {
    std::uint32_t h = 0;
    // The low byte is taken before folding, so U+0141 hashes like 'A', and a malformed sequence
    // counts as the single byte 0xFD.
    std::size_t i = 0;
    while (i < text.size()) h = hash_step(h, static_cast<std::uint8_t>(zvk_core::decode_utf8(text, i) & 0xFF));
    return h;
}

Result<Fat> Fat::parse(std::span<const std::uint8_t> bytes) {
    std::uint32_t head[6];
    for (std::size_t i = 0; i < 6; ++i) {
        auto w = util::u32_at(bytes, 4 * i);
        if (!w) return fail(w.error());
        head[i] = *w;
    }
    // Widened to 64 bits so that 24 + 8n + 12f cannot wrap. The exact size match also keeps the
    // reserves below in proportion to the input.
    const std::uint64_t n = head[4], f = head[5];
    if (head[0] != 24 || head[1] != 1 || head[2] != 8 || head[3] != 12 || bytes.size() != 24 + 8 * n + 12 * f)
        return fail(Error::msg("not a .fat table"));
    Fat fat;
    fat.nodes.reserve(n);
    fat.files.reserve(f);
    const std::uint8_t* p = bytes.data() + 24;
    for (std::uint64_t i = 0; i < n; ++i, p += 8)
        fat.nodes.push_back({util::le32(p), util::le16(p + 4), p[6], p[7]});
    for (std::uint64_t i = 0; i < f; ++i, p += 12)
        fat.files.push_back({util::le32(p), util::le32(p + 4), util::le32(p + 8)});
    // Nodes with files must follow one another without gap or overlap: counts 1 and 2 need first
    // files 0 and 1, and a file table of 3. A node without files is skipped whatever its first
    // file says.
    std::uint64_t total = 0;
    for (const FatNode& node : fat.nodes) {
        if (node.file_count == 0) continue;
        if (node.first_file != total) return fail(Error::msg("node file ranges are not contiguous"));
        total += node.file_count;
    }
    if (total != f) return fail(Error::msg("node ranges do not cover the file table"));
    return fat;
}

// Hashes are all there is to compare, so names with equal hashes cannot be told apart and the
// first in the folder wins.
std::optional<FatFile> Fat::lookup(std::string_view path) const {
    if (nodes.empty()) return std::nullopt;
    std::string p(path);
    std::replace(p.begin(), p.end(), '/', '\\');
    const auto cut = p.rfind('\\');
    const FatNode* node = &nodes.front();
    std::string_view name = p;
    if (cut != std::string::npos) {
        name = std::string_view(p).substr(cut + 1);
        // A lone leading slash, like no slash at all, leaves the search in the first node.
        if (cut != 0) {
            const std::uint32_t dir = path_hash(std::string_view(p).substr(0, cut));
            const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const FatNode& n) { return n.dir_hash == dir; });
            if (it == nodes.end()) return std::nullopt;
            node = &*it;
        }
    }
    const std::uint32_t want = path_hash(name);
    // Both ends are clipped because the fields are public and a table need not have come through
    // parse.
    const std::size_t first = std::min<std::size_t>(node->first_file, files.size());
    const std::size_t last = std::min<std::size_t>(std::size_t{node->first_file} + node->file_count, files.size());
    for (std::size_t i = first; i < last; ++i)
        if (files[i].name_hash == want) return files[i];
    return std::nullopt;
}

// Reads tag, length and big-endian value until the 0xFF terminator. The bound is the whole span
// and not the chunk's size, and a repeated tag keeps its last value.
Result<TagMap> parse_pt(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (!magic_at(bytes, at, "PT\0\0"))
        return fail(Error::msg(fmt::format("SCHl at {:#x} has no PT header", at >= 8 ? at - 8 : 0)));
    TagMap tags;
    std::size_t pos = at + 4;
    for (;;) {
        auto tag = util::u8_at(bytes, pos);
        if (!tag) return fail(tag.error());
        ++pos;
        if (*tag == 0xFF) return tags;
        // 0xFC to 0xFE stand alone: no length byte follows them.
        if (*tag >= 0xFC) continue;
        auto len = util::u8_at(bytes, pos);
        if (!len) return fail(len.error());
        // Eight bytes are what the 64-bit value holds. Bytes 7D 00 give 32000, and a length of
        // zero gives 0.
        if (*len > 8) return fail(Error::msg(fmt::format("PT tag {:#x} at {:#x} has {} bytes", *tag, pos, *len)));
        ++pos;
        if (!util::has_bytes(bytes, pos, *len)) return fail(Error::truncated(pos, *len));
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < *len; ++i) v = (v << 8) | bytes[pos + i];
        pos += *len;
        tags[*tag] = v;
    }
}

Result<std::pair<Stream, std::size_t>> walk_stream(std::span<const std::uint8_t> bytes, std::size_t at, bool bounded,
                                                   std::size_t limit) {
    if (!magic_at(bytes, at, "SCHl")) return fail(Error::msg(fmt::format("no SCHl at {:#x}", at)));
    auto tags = parse_pt(bytes, at + 8);
    if (!tags) return fail(tags.error());
    if (!bounded) limit = bytes.size();
    std::uint32_t chunks = 0;
    std::size_t pos = at;
    // The first test keeps the subtraction from wrapping. Fewer than 8 bytes left cannot hold a
    // chunk header, so the walk ends in the error below.
    while (pos <= limit && limit - pos >= 8) {
        auto tag = util::u32_at(bytes, pos);
        if (!tag) return fail(tag.error());
        auto size = util::u32_at(bytes, pos + 4);
        if (!size) return fail(size.error());
        const bool known = *tag == kSCHl || *tag == kSCCl || *tag == kSCDl || *tag == kSCEl;
        // A size of at least 8 makes each round move forward, and the upper bound keeps pos within
        // the limit.
        if (!known || *size < 8 || *size > limit - pos)
            return fail(Error::msg(fmt::format("bad block {} at {:#x}",
                                               zvk_core::debug_str(zvk_core::latin1(bytes.subspan(pos, 4))), pos)));
        // The walk began at the SCHl chunk itself, so the count takes in both it and SCEl.
        ++chunks;
        pos += *size;
        // The one successful way out. Tags that are absent leave the defaults of Stream in place.
        if (*tag == kSCEl) {
            Stream s;
            if (auto it = tags->find(0x85); it != tags->end()) s.samples = it->second;
            const auto codec = tags->find(0xA0);
            s.codec = codec == tags->end() ? "ovra-xa" : codec->second == 4 ? "vocelle" : "?";
            s.offset = at;
            s.length = pos - at;
            if (auto it = tags->find(0x82); it != tags->end()) s.channels = it->second;
            if (auto it = tags->find(0x84); it != tags->end()) s.rate = it->second;
            s.chunks = chunks;
            return std::pair{std::move(s), pos};
        }
    }
    return fail(Error::msg(fmt::format("stream at {:#x} runs past its container", at)));
}

// Looks for a stream first and for padding second, so streams that touch are accepted even off the
// alignment. The first bad stream or non-zero padding byte fails the whole run.
Result<std::vector<Stream>> stream_run(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end,
                                       std::size_t align) {
    std::vector<Stream> out;
    if (align == 0) align = 1;
    std::size_t pos = start;
    // Past the buffer only padding could remain, and it is clipped away.
    while (pos < end && pos < bytes.size()) {
        if (magic_at(bytes, pos, "SCHl")) {
            auto walked = walk_stream(bytes, pos, true, end);
            if (!walked) return fail(walked.error());
            out.push_back(std::move(walked->first));
            pos = walked->second;
            continue;
        }
        // Between 1 and align, so the loop moves on even from an aligned position. With start
        // 0x100, align 0x100 and pos 0x1F0 the step is 0x10, to 0x200.
        const std::size_t step = align - (pos - start) % align;
        // Saturates, since a huge align could otherwise wrap pos back to the front.
        const std::size_t next = step > SIZE_MAX - pos ? SIZE_MAX : pos + step;
        const std::size_t stop = std::min({next, end, bytes.size()});
        for (std::size_t i = pos; i < stop; ++i)
            if (bytes[i] != 0) return fail(Error::msg(fmt::format("non-zero bytes between streams at {:#x}", pos)));
        pos = next;
    }
    return out;
}

Result<Hdr> read_hdr(std::span<const std::uint8_t> bytes) {
    auto p = util::u32_at(bytes, 0);
    if (!p) return fail(p.error());
    // Skipping 4 bytes is valid because the read above has shown that they exist.
    const auto nul = std::find(bytes.begin() + 4, bytes.end(), std::uint8_t{0});
    if (nul == bytes.end()) return fail(Error::msg("no NUL in .hdr path"));
    const std::size_t end = static_cast<std::size_t>(nul - bytes.begin());
    // The data may start right after the NUL at the earliest and at the end of the input at the
    // latest, which gives an empty payload. For the path "p" the NUL is at 5, so the least offset
    // is 6. Bytes between NUL and data are not looked at.
    if (*p < end + 1 || *p > bytes.size()) return fail(Error::msg("bad .hdr data offset"));
    return Hdr{util::latin1(bytes.subspan(4, end - 4)), *p, bytes.subspan(*p)};
}

}  // namespace zvk_formats::audio
