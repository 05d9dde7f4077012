/*
 * Writes the header, a zeroed table of 88-byte bone records and then the names, going back to
 * patch each record once the position of its name is known. Links between bones are file offsets,
 * not indices.
 */
#include "testing/skl_writer.hpp"

#include <bit>

#include "testing/byte_buffer.hpp"

namespace zvk_testing::skl {

std::vector<std::uint8_t> write(const std::vector<Bone>& bones, std::uint32_t table_offset) {
    ByteBuffer out;
    out.text("skl1");
    out.u32(static_cast<std::uint32_t>(bones.size()));
    out.u32(table_offset);
    out.zeros(table_offset - out.size());
    const auto link = [&](std::optional<std::uint32_t> index) {
        // 0 stands for no link; with the table at 16, bone 2 is written as 16 + 88 * 2 = 192.
        return index ? table_offset + 88 * *index : 0u;
    };
    // The whole table is reserved first, since names are appended behind it while the records are
    // filled.
    out.zeros(88 * bones.size());
    std::vector<std::uint32_t> name_at(bones.size(), 0);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const Bone& b = bones[i];
        const std::size_t at = table_offset + 88 * i;
        out.put32(at, b.word0);
        out.put32(at + 4, b.raw_parent.value_or(link(b.parent)));
        out.put32(at + 8, link(b.second_link));
        out.put32(at + 12, link(b.third_link));
        for (std::size_t k = 0; k < 16; ++k) out.put32(at + 16 + 4 * k, std::bit_cast<std::uint32_t>(b.local[k]));
        out.put32(at + 84, b.morph_count);
        if (b.name_of) {
            // name_of has to be a lower index, as name_at still holds 0 for later bones.
            name_at[i] = name_at[*b.name_of];
        } else {
            name_at[i] = static_cast<std::uint32_t>(out.size());
            out.cstr(b.name);
        }
        out.put32(at + 80, name_at[i]);
    }
    return out.bytes;
}

std::array<float, 16> translation(float x, float y, float z) {
    auto m = kIdentity;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

}  // namespace zvk_testing::skl
