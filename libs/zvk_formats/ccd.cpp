/*
 * Reads an archive in two steps: parsing turns the header and member table into a directory, and
 * unpacking later decompresses the blob which that directory describes. Parsing leaves the
 * compressed data alone and checks member ranges against the unpacked size the header claims;
 * unpacking then holds the real result to that claim.
 */
#include "zvk_formats/ccd.hpp"

#include <fmt/format.h>

#include "zvk_formats/shared_names.hpp"
#include "zvk_formats/tamplex.hpp"

namespace zvk_formats::ccd {

namespace {

using util::Error;
using util::fail;

constexpr std::size_t table_start = 56;
constexpr std::size_t entry_size = 16;

}  // namespace

util::Result<Directory> Directory::parse(std::span<const std::uint8_t> file) {
    util::Reader r(file);
    auto magic = r.bytes(4);
    if (!magic) return fail(magic.error());
    if (!std::equal(magic->begin(), magic->end(), "FKNL")) return fail(Error::msg("not an FKNL archive"));

    std::uint32_t words[5];
    for (std::uint32_t& word : words) {
        auto v = r.u32();
        if (!v) return fail(v.error());
        word = *v;
    }
    Directory dir;
    dir.aux = words[0];
    dir.blob_offset = words[1];
    dir.unpacked_size = words[2];
    dir.packed_size = words[3];
    const std::uint32_t count = words[4];

    // Added in 64 bits, since the sum of two 32-bit words could otherwise wrap round to the file
    // size.
    const std::uint64_t blob_end = static_cast<std::uint64_t>(dir.blob_offset) + dir.packed_size;
    if (blob_end != file.size()) {
        return fail(Error::msg(fmt::format("size check failed: {}+{} != {}", dir.blob_offset, dir.packed_size, file.size())));
    }

    // The count comes from the file: reserve only what the table can hold.
    if (util::fits(file, table_start, count, entry_size)) dir.members.reserve(count);
    util::SharedNames names(file.size(), "member names");
    for (std::uint32_t k = 0; k < count; ++k) {
        // Each entry is located afresh from its index: entry 2 is read at 56 + 32 = 88.
        r.pos = table_start + entry_size * std::size_t{k};
        auto name_at = r.u32();
        if (!name_at) return fail(name_at.error());
        auto name = names.take(file, *name_at);
        if (!name) return fail(name.error());
        auto offset = r.u32();
        if (!offset) return fail(offset.error());
        auto size = r.u32();
        if (!size) return fail(size.error());
        // Also summed in 64 bits; a member may end exactly at the unpacked size.
        if (static_cast<std::uint64_t>(*offset) + *size > dir.unpacked_size) {
            return fail(Error::msg(fmt::format("member {} overruns blob", *name)));
        }
        auto aux = r.u32();
        if (!aux) return fail(aux.error());
        dir.members.push_back(Member{std::move(*name), *offset, *size, *aux});
    }
    return dir;
}

util::Result<std::vector<std::uint8_t>> Directory::unpack(std::span<const std::uint8_t> file) const {
    // The bytes come from the caller again and may differ from those parsed, so the range is
    // checked here too. The first test keeps the subtraction from wrapping.
    if (blob_offset > file.size() || file.size() - blob_offset < packed_size) {
        return fail(Error::truncated(blob_offset, packed_size));
    }
    auto blob = tamplex::decompress(file.subspan(blob_offset, packed_size));
    if (!blob) return fail(blob.error());
    // Member ranges were checked against the header's size, so they fit the blob only if the two
    // sizes agree.
    if (blob->size() != unpacked_size) {
        return fail(Error::msg(fmt::format("unpacked size {} != header {}", blob->size(), unpacked_size)));
    }
    return blob;
}

}  // namespace zvk_formats::ccd
