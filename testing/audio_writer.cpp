/*
 * Serialises small descriptions of audio containers into byte vectors. The tag header is built by
 * chained calls and its finished bytes go into the first chunk of a stream; finished streams can
 * then be packed into an aligned run or wrapped behind a path. Sizes and offsets are computed from
 * the content, so callers supply them just for table entries.
 */
#include "testing/audio_writer.hpp"

#include "testing/byte_buffer.hpp"
#include "zvk_formats/audio.hpp"

namespace zvk_testing::audio {

std::vector<std::uint8_t> write_fat(const std::vector<FatFolder>& folders) {
    ByteBuffer b;
    std::uint32_t files = 0;
    for (const auto& f : folders) files += static_cast<std::uint32_t>(f.files.size());
    for (std::uint32_t v : {24u, 1u, 8u, 12u, static_cast<std::uint32_t>(folders.size()), files}) b.u32(v);
    // Index of the folder's first file in the flat list below: folders of 2 and 3 files get 0 and
    // 2. It is stored in 16 bits and the file count in 8, so a folder can hold at most 255 files.
    std::uint32_t first = 0;
    for (const auto& f : folders) {
        b.u32(zvk_formats::audio::path_hash(f.path));
        b.u16(static_cast<std::uint16_t>(first));
        b.u8(static_cast<std::uint8_t>(f.files.size()));
        b.u8(f.extra);
        first += static_cast<std::uint32_t>(f.files.size());
    }
    for (const auto& f : folders)
        for (const auto& n : f.files) {
            b.u32(zvk_formats::audio::path_hash(n.name));
            b.u32(n.offset);
            b.u32(n.size);
        }
    return b.bytes;
}

Pt& Pt::tag(std::uint8_t t, std::uint64_t value, int len) {
    // Counts the bytes up to the highest non-zero one: 0x1234 gives 2. The limit of 8 also keeps
    // the shift below the width of the value.
    if (len < 0) {
        len = 0;
        while (len < 8 && (value >> (8 * len)) != 0) ++len;
    }
    body.push_back(t);
    body.push_back(static_cast<std::uint8_t>(len));
    // Highest byte first. A `len` above 8 pads with leading zeros; one too short keeps the low
    // bytes, so 0x1234 in one byte is 0x34.
    for (int i = len - 1; i >= 0; --i) body.push_back(i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
    return *this;
}

// A marker has no length byte or value after it.
Pt& Pt::marker(std::uint8_t t) {
    body.push_back(t);
    return *this;
}

std::vector<std::uint8_t> Pt::bytes() const {
    // Byte by byte: g++ 12 at -O2 misreads a range insert here as an overflow.
    std::vector<std::uint8_t> out;
    out.reserve(body.size() + 5);
    for (const std::uint8_t b : {'P', 'T', '\0', '\0'}) out.push_back(static_cast<std::uint8_t>(b));
    for (const std::uint8_t b : body) out.push_back(b);
    out.push_back(0xFF);
    return out;
}

std::vector<std::uint8_t> chunk_bytes(const Chunk& c) {
    ByteBuffer b;
    b.text(c.tag.substr(0, 4));
    // A 3-byte body gives 11. The tag must have four characters for the header to be 8 bytes.
    b.u32(static_cast<std::uint32_t>(8 + c.body.size()));
    b.append(c.body);
    return b.bytes;
}

std::vector<std::uint8_t> write_schl(std::span<const std::uint8_t> pt, const std::vector<Chunk>& chunks, bool close,
                                     std::size_t schl_pad) {
    std::vector<std::uint8_t> head(pt.begin(), pt.end());
    // The padding follows the header's closing byte and counts in the chunk's size.
    head.resize(head.size() + schl_pad, 0);
    ByteBuffer b;
    b.append(chunk_bytes({"SCHl", head}));
    for (const auto& c : chunks) b.append(chunk_bytes(c));
    if (close) b.append(chunk_bytes({"SCEl", {}}));
    return b.bytes;
}

std::vector<std::uint8_t> write_run(const std::vector<std::vector<std::uint8_t>>& streams, std::size_t start,
                                    std::size_t align) {
    // `align` must not be 0. With start 5 and align 4, a 6-byte stream ends at 11 and gets two
    // zeros, so the next begins at 13.
    ByteBuffer b;
    b.zeros(start);
    for (const auto& s : streams) {
        b.append(s);
        while ((b.size() - start) % align != 0) b.u8(0);
    }
    return b.bytes;
}

std::vector<std::uint8_t> write_hdr(std::string_view path, std::span<const std::uint8_t> payload, std::size_t gap) {
    ByteBuffer b;
    // The word's own 4 bytes, the path, its 0 byte and the gap: a 2-character path with gap 3
    // gives 10.
    b.u32(static_cast<std::uint32_t>(4 + path.size() + 1 + gap));
    for (char c : path) b.u8(static_cast<std::uint8_t>(c));
    b.u8(0);
    b.zeros(gap);
    b.append(payload);
    return b.bytes;
}

}  // namespace zvk_testing::audio
