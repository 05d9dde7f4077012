// Reading the save: the length and slot checks, the checksum, where the
// save lives and its companion.
#include "zvk_launcher/saves/save.hpp"

#include <gtest/gtest.h>

#include "testing/save_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_launcher::saves {
namespace {
namespace fs = std::filesystem;
namespace ts = zvk_testing::save;

// Reads the stored checksum straight from the written bytes, so the tests can compare it without
// going through Save::parse.
std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// Each limit is tried on both sides: 19 bytes against the 20-byte header, 0 and 17 slots against
// the range 1 to 16, and 451 bytes against the 452 that four slots of 100 need.
TEST(SaveParse, LengthAndSlotCountChecks) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string error;  // empty: parses
    };
    // The largest case comes to 16 × (0xFFFFFFFF + 8) + 20, a little over 2^36, so no count and
    // size that get this far can overflow 64 bits.
    const std::vector<Case> cases = {
        {"19 bytes", std::vector<std::uint8_t>(19, 0), "too short for a save"},
        {"empty", {}, "too short for a save"},
        {"0 slots", ts::write({.slots = {}, .count = 0u}), "0 slots: not a save"},
        {"17 slots", ts::write({.slots = std::vector<ts::Slot>(17)}), "17 slots: not a save"},
        {"4 x 100 in 451", ts::write({.data_size = 100, .length = 451u}), "shorter than its slots"},
        {"4 x 100 in 452", ts::write({.data_size = 100}), ""},
        {"16 slots", ts::write({.slots = std::vector<ts::Slot>(16), .data_size = 0}), ""},
        // 2 × (0x7FFFFFFC + 8) wraps to 8 in 32 bits, which 64 bytes would pass.
        {"wrapping slot size", ts::write({.slots = std::vector<ts::Slot>(2), .declared_size = 0x7FFFFFFCu, .length = 64u}),
         "shorter than its slots"},
        {"largest slot size", ts::write({.slots = std::vector<ts::Slot>(16), .declared_size = 0xFFFFFFFFu, .length = 64u}),
         "shorter than its slots"},
    };
    for (const Case& c : cases) {
        const auto save = Save::parse(c.bytes);
        if (c.error.empty()) {
            // Cases with an empty error have to parse with a valid checksum too, which ties the
            // writer's sum to the one the parser computes.
            ASSERT_TRUE(save) << c.what << ": " << save.error().text();
            EXPECT_TRUE(save->intact) << c.what;
            EXPECT_EQ(save->length, c.bytes.size()) << c.what;
        } else {
            ASSERT_FALSE(save) << c.what;
            EXPECT_EQ(save.error().text(), c.error) << c.what;
        }
    }
}

// Used and unused slots alternate, so a wrong stride would show up as shifted values. The eighth
// value of a slot has no counterpart in the parsed Slot.
const ts::Spec kFilled = {.slots = {{true, 12, 2, 1, 1, 0, 0, 9}, {}, {true, 104, 4, 3, 0, 1, 2, 0}, {}},
                          .data_size = 16,
                          .last_used = 3,
                          .skipped = 0x01020304};

TEST(SaveParse, SlotsLastUsedAndTheGamesChecksum) {
    const std::vector<std::uint8_t> bytes = ts::write(kFilled);
    // The header takes 20 bytes and each of the four slots 16 + 8, so 20 + 4 × 24 = 116.
    ASSERT_EQ(bytes.size(), 116u);
    // ~zlib.crc32(data[4:], ~0x9CA1F2CA & 0xFFFFFFFF) & 0xFFFFFFFF, by Python.
    EXPECT_EQ(u32_at(bytes, 0), 0x750afc58u);
    // The two fixed sums come from outside the writer and the parser, so a mistake shared by both
    // would still be caught here.
    EXPECT_EQ(u32_at(ts::write({.data_size = 100}), 0), 0xb87a36dau);

    const auto save = Save::parse(bytes);
    ASSERT_TRUE(save) << save.error().text();
    EXPECT_TRUE(save->intact);
    EXPECT_EQ(save->length, 116u);
    EXPECT_EQ(save->last_used, 3u);
    EXPECT_EQ(save->slots, (std::vector<Slot>{{true, 12, 2, 1, 1, 0, 0}, {}, {true, 104, 4, 3, 0, 1, 2}, {}}));
}

// Flips one bit in one byte at a time. A CRC-32 changes with any single changed byte, so `intact`
// has to go false at every position tried, whether the byte belongs to the stored sum or to the
// data under it.
TEST(SaveParse, AnyChangedByteClearsIntactAndKeepsTheSlots) {
    const std::vector<std::uint8_t> bytes = ts::write(kFilled);
    const auto whole = Save::parse(bytes);
    ASSERT_TRUE(whole);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (at >= 4 && at < 16) continue;  // the slot count and size: another shape
        std::vector<std::uint8_t> changed = bytes;
        changed[at] ^= 0x40;
        const auto save = Save::parse(changed);
        ASSERT_TRUE(save) << at;
        EXPECT_FALSE(save->intact) << at;
        EXPECT_EQ(save->slots.size(), 4u) << at;
        // (at - 20) % 24 is the position inside a slot, and positions 0 to 6 are the ones parsed.
        // Byte 50 gives 30 % 24 = 6, a parsed field, while byte 51 gives 7 and must leave the
        // slots equal. Bytes below 20 belong to the header.
        if (at < 20 || (at - 20) % 24 >= 7) {
            EXPECT_EQ(save->slots, whole->slots) << at;
        }
    }
    const auto damaged = Save::parse(ts::write({.slots = kFilled.slots, .damaged_checksum = true}));
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(damaged->intact);
    // Slot values stay readable although the sum is wrong, so callers have to look at `intact`
    // themselves.
    EXPECT_EQ(damaged->slots[2].cards, 104);
}

TEST(SavePath, UserProfileElseHomeAndNeverTheGamesOverride) {
    zvk_testing::ScopedEnv env;
    const fs::path tail = fs::path("Documents") / "Ovra Games Saves" / "Tobble Bramwick - Skyhoop WC" /
                          "Tobble Bramwick - Skyhoop WC";
    // Stays set through all three lookups, so the last one also shows that it does not serve as a
    // fallback.
    env.set("ZVK_SAVE_DIR", "/elsewhere");
    env.set("USERPROFILE", "/profile");
    env.set("HOME", "/home/h");
    // HOME is set as well at this point, which is what shows that USERPROFILE goes first.
    EXPECT_EQ(save_path(), "/profile" / tail);
    env.set("USERPROFILE", std::nullopt);
    EXPECT_EQ(save_path(), "/home/h" / tail);
    env.set("HOME", std::nullopt);
    EXPECT_FALSE(save_path());
}

TEST(SaveRules, TheCompanionBesideTheSave) {
    const zvk_testing::TempDir dir;
    const fs::path save = dir.path() / "Tobble Bramwick - Skyhoop WC";
    EXPECT_EQ(rules_file(save), dir.path() / "Tobble Bramwick - Skyhoop WC.remaster.ron");
    EXPECT_EQ(save_rules(save), zvk_packs::Rules{});  // missing
    // The text breaks off inside the list; the pair already complete is not returned on its own.
    dir.write("Tobble Bramwick - Skyhoop WC.remaster.ron", "SaveRules(rules: [(\"a\", \"1\"),");
    EXPECT_EQ(save_rules(save), zvk_packs::Rules{});  // does not parse
    dir.write("Tobble Bramwick - Skyhoop WC.remaster.ron", zvk_packs::rules_text({{"a", "1"}, {"b", "2.0"}}).value());
    EXPECT_EQ(save_rules(save), (zvk_packs::Rules{{"a", "1"}, {"b", "2.0"}}));
    // A companion without a rules list gives the same empty result as a missing file.
    dir.write("Tobble Bramwick - Skyhoop WC.remaster.ron", "SaveRules()");
    EXPECT_EQ(save_rules(save), zvk_packs::Rules{});
}

}  // namespace
}  // namespace zvk_launcher::saves
