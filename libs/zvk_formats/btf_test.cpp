/*
 * Builds trigger list files with a test writer and checks the decoded records, then which error is
 * reported when a file is wrong. Faults are made through the writer's fields or by patching the
 * written bytes.
 */
#include "zvk_formats/btf.hpp"

#include <gtest/gtest.h>

#include "testing/btf_writer.hpp"

namespace {

namespace btf = zvk_formats::btf;
namespace w = zvk_testing::btf;
using zvk_formats::util::Error;
using Bytes = std::vector<std::uint8_t>;

std::string error_of(const Bytes& bytes) {
    auto r = btf::Btf::parse(bytes);
    return r ? std::string("ok") : r.error().text();
}

TEST(Btf, ListsAndTriggers) {
    w::Btf file;
    // The parser does not read the data block; three bytes here show that the table is found
    // behind it, at 28 + 3 = 31.
    file.data = {1, 2, 3};
    w::Trigger sound{7, "sfx", std::string("kick"), {0.5f, 1.25f, 2.0f}};
    w::Trigger mark{0, "", std::nullopt, {3.0f}};
    file.lists = {{std::string("Run"), {sound, mark}}, {std::nullopt, {}}};
    auto parsed = btf::Btf::parse(w::write(file));
    ASSERT_TRUE(parsed) << parsed.error().text();
    ASSERT_EQ(parsed->lists.size(), 2u);
    EXPECT_EQ(parsed->lists[0].name, "Run");
    ASSERT_EQ(parsed->lists[0].triggers.size(), 2u);
    const btf::Trigger& a = parsed->lists[0].triggers[0];
    EXPECT_EQ(a.id, 7u);
    EXPECT_EQ(a.label, "sfx");
    EXPECT_EQ(a.name, "kick");
    EXPECT_EQ(a.values, (std::vector<float>{0.5f, 1.25f, 2.0f}));
    const btf::Trigger& b = parsed->lists[0].triggers[1];
    EXPECT_EQ(b.label, std::nullopt);  // id 0: the next byte is already the name flag
    EXPECT_EQ(b.name, std::nullopt);
    EXPECT_EQ(b.values, (std::vector<float>{3.0f}));
    EXPECT_EQ(parsed->lists[1].name, std::nullopt);
    EXPECT_TRUE(parsed->lists[1].triggers.empty());

    auto empty = btf::Btf::parse(w::write({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->lists.empty());
}

TEST(Btf, FaultsInTheirOrder) {
    const auto with = [](auto change) {
        w::Btf file;
        file.lists = {{std::string("a"), {w::Trigger{}}}};
        change(file);
        return w::write(file);
    };
    // The magic and the file size are both wrong; the size error must win because the split runs
    // before the magic is tested.
    Bytes both_wrong = with([](w::Btf& f) { f.magic = 1; });
    both_wrong.push_back(0);
    Bytes cut = with([](w::Btf&) {});
    // Ten bytes hold header words 0 and 1, so the read of word 2 at offset 8 fails.
    cut.resize(10);
    // Drop the trigger's terminating 0 and shrink the table size to match.
    Bytes unterminated = with([](w::Btf&) {});
    unterminated.pop_back();
    // Byte 20 is the low byte of header word 5, the table size; left alone, it would fail the size
    // check before any trigger is read.
    unterminated[20] -= 1;

    EXPECT_EQ(error_of(cut), Error::truncated(8, 4).text());
    EXPECT_EQ(error_of(both_wrong), "section sizes do not add up to file size");
    EXPECT_EQ(error_of(with([](w::Btf& f) { f.magic = 1; })), "not a .btf file");
    EXPECT_EQ(error_of(with([](w::Btf& f) { f.flags = 0xF400; })), "ok");
    EXPECT_EQ(error_of(with([](w::Btf& f) { f.flags = 0x401; })), "not a .btf file");
    EXPECT_EQ(error_of(with([](w::Btf& f) { f.flags = 0; })), "not a .btf file");
    // The lists end after 4 + 1 + 2 + 4 + 4 + 1 + 4 + 1 = 21 bytes (0x15): list count, name flag,
    // "a" with its zero, trigger count, id, name flag, value and end marker.
    EXPECT_EQ(error_of(with([](w::Btf& f) { f.table_tail = {0, 0}; })), "stream not fully consumed: 0x15 of 0x17");
    EXPECT_EQ(error_of(unterminated), Error::truncated(0x14, 1).text());
}

}  // namespace
