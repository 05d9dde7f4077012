/*
 * Packs named members into one archive: a header and fixed-size table, the names, then all
 * contents compressed as a single block. Space for header and table is reserved first and patched
 * as the positions become known.
 */
#include "testing/ccd_writer.hpp"

#include "testing/tamplex_writer.hpp"

namespace zvk_testing {

void put_le32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    // Grows the buffer when the field would pass its end, with zeros in any gap; it never shrinks
    // it.
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    for (std::size_t k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::vector<std::uint8_t> write_ccd(const std::vector<CcdMember>& members, std::uint8_t tamplex_flag) {
    std::vector<std::uint8_t> out(ccd_table_at + 16 * members.size(), 0);
    out[0] = 'F';
    out[1] = 'K';
    out[2] = 'N';
    out[3] = 'L';
    put_le32(out, 4, 0x1234);  // aux: stored, never interpreted

    std::vector<std::uint8_t> blob;
    for (std::size_t k = 0; k < members.size(); ++k) {
        const std::size_t entry = ccd_table_at + 16 * k;
        // Read before the name is appended, so it points at the name's first byte.
        put_le32(out, entry, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), members[k].name.begin(), members[k].name.end());
        out.push_back(0);
        // Counted within the uncompressed contents: members of 10 and 4 bytes get 0 and 10.
        put_le32(out, entry + 4, static_cast<std::uint32_t>(blob.size()));
        put_le32(out, entry + 8, static_cast<std::uint32_t>(members[k].bytes.size()));
        put_le32(out, entry + 12, static_cast<std::uint32_t>(k));
        blob.insert(blob.end(), members[k].bytes.begin(), members[k].bytes.end());
    }
    const std::vector<std::uint8_t> packed = tamplex_compress(blob, tamplex_flag);
    // Must follow the last name and precede the packed bytes, as the current size is where they
    // will start.
    put_le32(out, ccd_blob_offset_at, static_cast<std::uint32_t>(out.size()));
    put_le32(out, ccd_unpacked_size_at, static_cast<std::uint32_t>(blob.size()));
    put_le32(out, ccd_packed_size_at, static_cast<std::uint32_t>(packed.size()));
    put_le32(out, ccd_count_at, static_cast<std::uint32_t>(members.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

}  // namespace zvk_testing
