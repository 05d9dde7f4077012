#include "zvk_vrell/keys.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/key_bindings_writer.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_vrell::keys {
namespace {

TEST(Keys, DefaultTableHasItsMarkersAndRows) {
    const Entries& t = default_table;
    EXPECT_EQ(t[19], kSectionMark);
    EXPECT_EQ(t[36], kSectionMark);
    EXPECT_EQ(t[53], kSectionMark);
    EXPECT_EQ(t[70], kEndMark);
    EXPECT_EQ(t[2], 242u << 16 | 1);   // Up
    EXPECT_EQ(t[17], 12u << 16 | 16);  // right mouse button
    EXPECT_EQ(t[22], 59u << 16 | 1);   // W
    EXPECT_EQ(t[35], 99u << 16 | 22);  // Space
    EXPECT_EQ(t[54], 4u << 16 | 3);
    EXPECT_EQ(t[69], 23u << 16 | 22);
}

TEST(Keys, FileBytesOverTheTable) {
    std::vector<std::uint32_t> all(default_table.begin(), default_table.end());
    all[8] = 76u << 16 | 12;
    std::vector<std::uint32_t> long_file = all;
    long_file.push_back(0x12345678);  // a 72nd word is ignored

    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::uint32_t entry0, entry1, entry8;
    };
    std::vector<std::uint8_t> header_and_six = zvk_testing::key_bindings_file(std::vector<std::uint32_t>{0xAABBCCDD, 0x11223344});
    header_and_six.resize(10);
    std::vector<std::uint8_t> foreign = zvk_testing::key_bindings_file(all);
    foreign[3] = 0x51;
    const std::uint32_t d0 = default_table[0], d1 = default_table[1], d8 = default_table[8];
    const std::vector<Case> cases = {
        {"whole", zvk_testing::key_bindings_file(all), true, d0, d1, 76u << 16 | 12},
        {"long", zvk_testing::key_bindings_file(long_file), true, d0, d1, 76u << 16 | 12},
        {"header and six", header_and_six, true, 0xAABBCCDD, (d1 & 0xFFFF0000) | 0x3344, d8},
        {"header only", zvk_testing::key_bindings_file({}), false, d0, d1, d8},
        {"foreign header", foreign, false, d0, d1, d8},
        {"empty", {}, false, d0, d1, d8},
    };
    for (const Case& c : cases) {
        Entries e = default_table;
        EXPECT_EQ(apply_file(e, c.bytes), c.ok) << c.name;
        EXPECT_EQ(e[0], c.entry0) << c.name;
        EXPECT_EQ(e[1], c.entry1) << c.name;
        EXPECT_EQ(e[8], c.entry8) << c.name;
        EXPECT_EQ(e[70], kEndMark) << c.name;
    }
}

TEST(Keys, WithFileLoadsOrKeepsTheTable) {
    zvk_testing::TempDir dir;
    std::vector<std::uint32_t> words(default_table.begin(), default_table.end());
    words[8] = 76u << 16 | 12;
    const auto good = dir.write("KeyConfig data", zvk_testing::key_bindings_file(words));
    const Keys k = Keys::with_file(good);
    EXPECT_EQ(k.entries[8], 76u << 16 | 12);
    EXPECT_EQ(k.path, good);
    EXPECT_EQ(k.raw_key, 0u);
    EXPECT_EQ(k.sections, (std::array<std::uint8_t, 2>{0, 1}));

    Keys again = k;
    EXPECT_TRUE(again.load());
    for (const std::filesystem::path& p : {dir.path() / "missing", dir.path()}) {
        Keys keys = Keys::with_file(p);
        EXPECT_EQ(keys.entries, default_table) << p;
        EXPECT_FALSE(keys.load()) << p;
    }
    Keys none = Keys::with_file(std::nullopt);
    EXPECT_FALSE(none.load());
    EXPECT_EQ(none.entries, default_table);
}

TEST(Keys, LoadReadsOnlyTheFirst288Bytes) {
    zvk_testing::TempDir dir;
    std::vector<std::uint8_t> bytes = zvk_testing::key_bindings_file(default_table);
    bytes.resize(bytes.size() + (1u << 20), 0xEE);
    const Keys k = Keys::with_file(dir.write("big", bytes));
    EXPECT_EQ(k.entries, default_table);
}

}  // namespace
}  // namespace zvk_vrell::keys
