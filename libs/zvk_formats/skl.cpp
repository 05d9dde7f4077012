/*
 * Turns the bytes of a skeleton into bones whose links are table indices, then works out a world
 * matrix for each. Parsing reads the table in file order first, because a parent may come later
 * than its child. The world step then shares one list of optional matrices across its calls, so
 * each bone is computed once. The first bad record or link ends the parse with its error.
 */
#include "zvk_formats/skl.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_formats/shared_names.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::skl {

using util::Error;
using util::fail;
using util::u32_at;

namespace {

constexpr std::uint64_t kBoneSize = 88;

// A link is 0 for none, else the file offset of a record of the table.
Result<std::optional<std::size_t>> read_link(std::span<const std::uint8_t> d, std::uint64_t at, std::uint64_t table,
                                             std::uint64_t count) {
    auto link = u32_at(d, at);
    if (!link) return fail(link.error());
    if (*link == 0) return std::optional<std::size_t>{};
    const std::uint64_t v = *link;
    // The first test must come first, since the unsigned subtraction would wrap for a link below
    // the table. With the table at 16, link 104 gives index 1, while 20 leaves a remainder of 4
    // and is refused.
    if (v < table || (v - table) % kBoneSize != 0 || (v - table) / kBoneSize >= count) {
        return fail(Error::msg(fmt::format("bad bone link {:#x}", *link)));
    }
    return std::optional<std::size_t>((v - table) / kBoneSize);
}

Result<Bone> read_bone(std::span<const std::uint8_t> d, std::uint64_t at, std::uint64_t table, std::uint64_t count,
                       util::SharedNames& names) {
    Bone bone;
    auto word0 = u32_at(d, at);
    if (!word0) return fail(word0.error());
    bone.word0 = *word0;
    // The order here matches the file: the links sit at 4, 8 and 12 bytes into the record.
    std::optional<std::size_t>* links[] = {&bone.parent, &bone.second_link, &bone.third_link};
    for (std::uint64_t k = 0; k < 3; ++k) {
        auto link = read_link(d, at + 4 + 4 * k, table, count);
        if (!link) return fail(link.error());
        *links[k] = *link;
    }
    auto local = util::f32s<16>(d, at + 16);
    if (!local) return fail(local.error());
    bone.local = *local;
    auto name_offset = u32_at(d, at + 80);
    if (!name_offset) return fail(name_offset.error());
    auto name = names.take(d, *name_offset);
    if (!name) return fail(name.error());
    bone.name = std::move(*name);
    auto morphs = u32_at(d, at + 84);
    if (!morphs) return fail(morphs.error());
    bone.morph_count = *morphs;
    return bone;
}

}  // namespace

Matrix matmul(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
            out[4 * r + c] = sum;
        }
    }
    return out;
}

Matrix widen(const std::array<float, 16>& m) {
    Matrix out{};
    std::copy(m.begin(), m.end(), out.begin());
    return out;
}

Result<Matrix> Skeleton::world_of(const std::vector<Bone>& bones, std::vector<std::optional<Matrix>>& worlds,
                                  std::size_t index, std::size_t depth) {
    // Climb to the first ancestor already known (or a root), then fill the
    // chain back down: the same results as the recursive definition.
    std::vector<std::size_t> chain;
    std::size_t cur = index;
    std::size_t d = depth;
    while (!worlds[cur]) {
        // Nothing is written to worlds during the climb, so only this depth test stops a loop.
        // From depth 0, a chain without a cycle reaches at most the bone count less one.
        if (d > bones.size()) return fail(Error::msg("cycle in bone hierarchy"));
        chain.push_back(cur);
        if (!bones[cur].parent) break;
        cur = *bones[cur].parent;
        ++d;
    }
    // Going backwards handles the topmost bone first, so a parent's world is filled in before its
    // child reads it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Bone& bone = bones[*it];
        const Matrix local = widen(bone.local);
        worlds[*it] = bone.parent ? matmul(local, *worlds[*bone.parent]) : local;
    }
    return *worlds[index];
}

Result<Skeleton> Skeleton::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return fail(Error::truncated(0, 4));
    if (util::le32(bytes.data()) != 0x316C6B73) return fail(Error::msg("not skl1"));
    auto count = u32_at(bytes, 4);
    if (!count) return fail(count.error());
    auto table = u32_at(bytes, 8);
    if (!table) return fail(table.error());

    Skeleton skeleton;
    // Memory is reserved only if the table fits the file; otherwise the loop below meets the short
    // record and returns its error.
    if (util::fits(bytes, *table, *count, kBoneSize)) skeleton.bones.reserve(*count);
    util::SharedNames names(bytes.size(), "bone names");
    for (std::uint64_t i = 0; i < *count; ++i) {
        // The 64-bit record size keeps this sum from wrapping at 32 bits.
        auto bone = read_bone(bytes, *table + kBoneSize * i, *table, *count, names);
        if (!bone) return fail(bone.error());
        skeleton.bones.push_back(std::move(*bone));
    }

    std::vector<std::optional<Matrix>> worlds(skeleton.bones.size());
    for (std::size_t i = 0; i < skeleton.bones.size(); ++i) {
        auto w = world_of(skeleton.bones, worlds, i, 0);
        if (!w) return fail(w.error());
    }
    skeleton.worlds.reserve(worlds.size());
    // Each entry holds a value here, because the loop above returns on the first failure.
    for (auto& w : worlds) skeleton.worlds.push_back(*w);
    return skeleton;
}

std::vector<std::uint16_t> Skeleton::morph_bases() const {
    std::vector<std::uint16_t> bases(bones.size());
    std::uint32_t base = 0;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        bases[i] = static_cast<std::uint16_t>(base);
        // Counts of 300 and 3 give bases 0, 255 and 258. Capping the running total at 65535 keeps
        // the 16-bit cast above from wrapping.
        base = std::min<std::uint32_t>(base + std::min<std::uint32_t>(bones[i].morph_count, 255), 65535);
    }
    return bases;
}

}  // namespace zvk_formats::skl
