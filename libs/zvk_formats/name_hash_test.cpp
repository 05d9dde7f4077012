#include "zvk_formats/name_hash.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zvk_core/text.hpp"

namespace {

using zvk_formats::flow::name_hash;
using zvk_formats::flow::name_hash_seed;

// Bit at a time, no table: the same register by another road.
std::uint32_t bitwise_register(std::span<const std::uint8_t> bytes, std::uint32_t h) {
    for (std::uint8_t b : bytes) {
        h ^= b;
        for (int k = 0; k < 8; ++k) h = (h >> 1) ^ ((h & 1) ? 0xEDB88320u : 0u);
    }
    return h;
}

TEST(NameHash, KnownValues) {
    // The last column was printed by Python as zlib.crc32(s, 0xFFFFFFFF) ^ 0xFFFFFFFF,
    // which is the raw register from start 0.
    const struct {
        std::string text;
        std::uint32_t hash;
    } cases[] = {
        {"", 0},
        {"a", 0x3AB551CE},
        {"abc", 0xCA6598D0},
        {"Exit", 0x157FF42C},
        {"exit", 0xB54D5B12},
        {"CreateDataStore", 0xB59D9B04},
        {"InitialiseDataStore", 0x9C8F2FCF},
        {"_LayerData", 0xE2A6B60C},
        {"hello world", 0x66CDA069},
        {"\u00e9t\u00e9", 0x34B60D01},  // Latin-1 letters hash as their one byte
    };
    for (const auto& c : cases) EXPECT_EQ(name_hash(c.text), c.hash) << c.text;
}

TEST(NameHash, CharactersAreCutToTheirLowByte) {
    EXPECT_EQ(name_hash("\u20ac"), name_hash("\xc2\xac"));  // U+20AC and U+00AC
    EXPECT_EQ(name_hash("x\U0001F600y"), name_hash(std::string("x\0y", 3)));
    const std::uint8_t fd = 0xFD;  // a broken sequence counts as U+FFFD
    EXPECT_EQ(name_hash("\xff"), name_hash_seed(std::span(&fd, 1), 0));
    EXPECT_EQ(name_hash("a\xe2\x82z"), name_hash("a\xfdz"));
    const std::uint8_t e9 = 0xE9;
    EXPECT_EQ(name_hash("\u00e9"), name_hash_seed(std::span(&e9, 1), 0));
}

TEST(NameHash, SeedContinuesTheRegister) {
    EXPECT_EQ(name_hash_seed({}, 0xDEADBEEF), 0xDEADBEEFu);
    const std::string text = "SaveGameHeader";
    const auto bytes = zvk_core::as_bytes(text);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        const std::uint32_t first = name_hash_seed(bytes.subspan(0, cut), 0);
        EXPECT_EQ(name_hash_seed(bytes.subspan(cut), first), name_hash(text)) << cut;
    }
}

TEST(NameHash, AgreesWithBitwiseRegisterOnRandomStrings) {
    std::mt19937 rng(12345);
    for (int n = 0; n < 1000; ++n) {
        // Random characters of every plane; the register sees their low bytes.
        std::string text;
        std::vector<std::uint8_t> low;
        const std::size_t len = rng() % 48;
        for (std::size_t k = 0; k < len; ++k) {
            char32_t c = rng() % 4 == 0 ? rng() % 0x110000 : rng() % 0x100;
            if (c >= 0xD800 && c < 0xE000) c = 'z';
            zvk_core::append_utf8(text, c);
            low.push_back(static_cast<std::uint8_t>(c));
        }
        const std::uint32_t start = rng();
        ASSERT_EQ(name_hash(text), bitwise_register(low, 0)) << n;
        ASSERT_EQ(name_hash_seed(low, start), bitwise_register(low, start)) << n;
    }
}

}  // namespace
