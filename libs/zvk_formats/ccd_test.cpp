/*
 * Checks archive parsing and unpacking on two kinds of input: files from a test writer, some
 * patched afterwards at known offsets, and bare archives built by hand where the file must stop at
 * an exact byte. Since parsing tests the file size before the table, each bad file has to satisfy
 * the earlier checks to reach the one it is meant for.
 */
#include "zvk_formats/ccd.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/ccd_writer.hpp"
#include "zvk_formats/budget.hpp"

namespace {

using zvk_formats::ccd::Directory;
using zvk_formats::util::Error;
using zvk_testing::put_le32;
using Bytes = std::vector<std::uint8_t>;

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Read back from the header because it depends on how the writer compressed the blob.
std::uint32_t packed_size(const Bytes& archive) {
    return zvk_formats::util::le32(archive.data() + zvk_testing::ccd_packed_size_at);
}

TEST(Ccd, ParsesAndUnpacksWhatTheWriterWrote) {
    const Bytes file = zvk_testing::write_ccd({
        {"Frontend\\Common\\A.FSH", text_bytes("first member")},
        {"caf\xE9.txt", {}},
        {"b.dat", Bytes(5000, 0x42)},
    });
    auto dir = Directory::parse(file);
    ASSERT_TRUE(dir) << dir.error().text();
    ASSERT_EQ(dir->members.size(), 3u);
    EXPECT_EQ(dir->members[0].name, "Frontend\\Common\\A.FSH");
    EXPECT_EQ(dir->members[1].name, "caf\xC3\xA9.txt");  // Latin-1 decoded
    EXPECT_EQ(dir->members[2].offset, 12u);
    EXPECT_EQ(dir->members[2].size, 5000u);
    EXPECT_EQ(dir->members[2].aux, 2u);
    EXPECT_EQ(dir->aux, 0x1234u);
    EXPECT_EQ(dir->unpacked_size, 5012u);
    EXPECT_EQ(dir->blob_offset + dir->packed_size, file.size());

    auto blob = dir->unpack(file);
    ASSERT_TRUE(blob) << blob.error().text();
    EXPECT_EQ(Bytes(blob->begin(), blob->begin() + 12), text_bytes("first member"));
    EXPECT_EQ(Bytes(blob->begin() + 12, blob->end()), Bytes(5000, 0x42));
}

// A hand-built archive of `length` bytes: header, then table entries whose
// names point at the unread zero bytes at 24 (the empty name), no blob.
Bytes bare_archive(std::uint32_t count, std::size_t length) {
    Bytes f(length, 0);
    const char magic[] = "FKNL";
    // Lengths under 4 get only part of the magic, which keeps the copy inside the buffer.
    std::copy(magic, magic + std::min<std::size_t>(4, length), f.begin());
    if (length >= 24) {
        // The blob offset is the file's end and the packed size stays 0, so their sum equals the
        // file size and the size check passes at each length.
        put_le32(f, 8, static_cast<std::uint32_t>(length));
        put_le32(f, 20, count);
    }
    // Offset, size and aux stay 0, which fits an unpacked size of 0.
    for (std::size_t e = 56; e + 4 <= length; e += 16) put_le32(f, e, 24);
    return f;
}

TEST(Ccd, EmptyArchive) {
    const Bytes f = bare_archive(0, 24);
    auto dir = Directory::parse(f);
    ASSERT_TRUE(dir) << dir.error().text();
    EXPECT_TRUE(dir->members.empty());
    // The 24 bytes hold a whole header and no table is needed, so parsing succeeds; a blob of no
    // bytes still lacks a compression header, so unpacking fails.
    EXPECT_EQ(dir->unpack(f).error().text(), "not Tamplex (header [])");
}

TEST(Ccd, TruncationIsReportedAtTheWordThatDoesNotFit) {
    struct Case {
        std::size_t length;
        std::uint32_t count;
        std::size_t at;
    };
    // At length 60 the size check passes, the name word at 0x38 fits, and the offset word at 0x3c
    // is the first that does not. At 72 one entry is whole and the second would start at 56 + 16 =
    // 72, or 0x48.
    const std::vector<Case> cases = {
        {0, 0, 0x0},   {3, 0, 0x0},   {4, 0, 0x4},   {7, 0, 0x4},  {8, 0, 0x8},
        {12, 0, 0xc},  {16, 0, 0x10}, {23, 0, 0x14},
        // The member table, word by word: name offset, offset, size, aux.
        {56, 1, 0x38}, {60, 1, 0x3c}, {64, 1, 0x40}, {68, 1, 0x44},
        // A count far beyond the table fails at the first missing entry,
        // without reserving room for the count.
        {72, 0xFFFFFFFF, 0x48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes f = bare_archive(c.count, c.length);
        auto dir = Directory::parse(f);
        ASSERT_FALSE(dir);
        EXPECT_EQ(dir.error(), Error::truncated(c.at, 4));
    }
    EXPECT_EQ(Directory::parse(bare_archive(1, 60)).error().text(), "read of 4 bytes at 0x3c past end of data");
}

TEST(Ccd, RefusesBrokenHeadersAndMembers) {
    const Bytes good = zvk_testing::write_ccd({{"a", text_bytes("abc")}, {"b", text_bytes("de")}});
    const std::size_t entry1 = zvk_testing::ccd_table_at + 16;
    struct Case {
        const char* what;
        Bytes file;
        std::string text;
    };
    std::vector<Case> cases;
    {
        Bytes f = good;
        f[3] = 'X';
        cases.push_back({"wrong magic", f, "not an FKNL archive"});
    }
    {
        Bytes f = good;
        f.push_back(0);
        cases.push_back({"one byte too many", f,
                         fmt::format("size check failed: {}+{} != {}", f.size() - 1 - packed_size(good), packed_size(good), f.size())});
    }
    {
        Bytes f = good;
        // The word at +8 is the size: member b starts at 3, after "abc", and raising its size from
        // 2 to 3 makes it end at 6.
        put_le32(f, entry1 + 8, 3);  // offset 3 + size 3 > 5
        cases.push_back({"member past the blob", f, "member b overruns blob"});
    }
    {
        Bytes f = good;
        put_le32(f, entry1, static_cast<std::uint32_t>(f.size()));
        // An offset equal to the file size leaves no byte for a terminator, while one more lies
        // outside the data and gives a different error. Each case keeps its own copy of the bytes,
        // so the buffer can be patched again.
        cases.push_back({"name offset at the end", f, fmt::format("unterminated string at {:#x}", f.size())});
        put_le32(f, entry1, static_cast<std::uint32_t>(f.size() + 1));
        cases.push_back({"name offset beyond the end", f, fmt::format("read of 1 bytes at {:#x} past end of data", f.size() + 1)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dir = Directory::parse(c.file);
        ASSERT_FALSE(dir);
        EXPECT_EQ(dir.error().text(), c.text);
    }

    // A member ending exactly at the end of the blob is fine.
    Bytes exact = good;
    // 3 + 2 equals the unpacked size of 5, and only a larger sum is refused.
    put_le32(exact, entry1 + 8, 2);
    EXPECT_TRUE(Directory::parse(exact));
}

TEST(Ccd, MembersSharingOneNameStayWithinTheBudget) {
    // Every entry points at member 0's name.
    const auto shared = [](std::size_t members, std::size_t length) {
        std::vector<zvk_testing::CcdMember> list(members, {"m", {}});
        list[0].name = std::string(length, 'n');
        Bytes file = zvk_testing::write_ccd(list);
        const std::uint32_t name = zvk_formats::util::le32(file.data() + zvk_testing::ccd_table_at);
        // Only the name words are redirected; the "m" strings stay in place, so the file size and
        // blob offset remain right.
        for (std::size_t k = 1; k < members; ++k) put_le32(file, zvk_testing::ccd_table_at + 16 * k, name);
        return file;
    };
    const Bytes pooled = shared(3, 5);
    auto dir = Directory::parse(pooled);
    ASSERT_TRUE(dir) << dir.error().text();
    ASSERT_EQ(dir->members.size(), 3u);
    for (const auto& m : dir->members) EXPECT_EQ(m.name, "nnnnn");

    // 10,000 copies of a 50,000-byte name would be 500 MB from 230 KB.
    const Bytes hostile = shared(10000, 50000);
    auto refused = Directory::parse(hostile);
    ASSERT_FALSE(refused);
    // The table takes 160,000 bytes, the long name 50,000 and the short ones about 20,000. Eight
    // times that is some 1.84 MB, so the limit here comes from the file size and not from the 1
    // MiB floor.
    EXPECT_EQ(refused.error().text(), fmt::format("member names expand past {} bytes",
                                                  zvk_formats::util::Budget::for_size(hostile.size()).limit));
}

TEST(Ccd, UnpackChecksTheBlobAndItsSize) {
    const Bytes good = zvk_testing::write_ccd({{"a", text_bytes("abcdef")}});
    auto dir = Directory::parse(good);
    ASSERT_TRUE(dir);
    const Bytes cut(good.begin(), good.end() - 1);
    // The directory describes the whole file but the bytes are one short; the range check reports
    // this before anything is decompressed.
    EXPECT_EQ(dir->unpack(cut).error(), Error::truncated(dir->blob_offset, dir->packed_size));

    Bytes bigger = good;
    // Parsing accepts 7 because the 6-byte member still fits; only decompressing shows the real
    // size.
    put_le32(bigger, zvk_testing::ccd_unpacked_size_at, 7);
    auto big_dir = Directory::parse(bigger);
    ASSERT_TRUE(big_dir);
    EXPECT_EQ(big_dir->unpack(bigger).error().text(), "unpacked size 6 != header 7");
}

}  // namespace
