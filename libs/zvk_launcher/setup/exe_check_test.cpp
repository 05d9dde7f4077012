/*
 * These tests drive the executable check through real files in a temporary folder and through raw
 * byte vectors. Sample games are built as images, some altered, and written out; the verdict's
 * message, load-set count, path and digest are then compared with what each should give. Other
 * tests cover inputs that must be refused without being read, such as devices, pipes and oversized
 * files, and the bounds of the section header scan. The helpers at the top build the sample game,
 * editions that list given digests, and little-endian fields.
 */
#include "zvk_launcher/setup/exe_check.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "testing/exe_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_launcher/setup/sha256.hpp"

namespace zvk_launcher::setup {
namespace {
namespace fs = std::filesystem;
namespace exe = zvk_testing::exe;
using zvk_testing::TempDir;

// The three load sets here are the 3 that GivesEachVerdict expects as the count, so adding or
// removing one changes those cases. The slots leave a gap from 0 to 40, so the count is of sets
// present and not of the highest slot.
exe::Game game() {
    return {.load_sets = {{.slot = 0, .name = "MenuTextures", .entries = {{"a", "b"}, {"c", "d"}}},
                          {.slot = 40, .name = "Cards", .entries = {{"card.fsh", "frontend/cards"}}},
                          {.slot = 41, .name = "More", .entries = {{"e", "f"}}}},
            .cards = exe::card_table()};
}

std::string digest_of(const std::vector<std::uint8_t>& bytes) { return hex(Sha256::of(bytes)); }

// The file list stays empty because the executable's verdict is drawn from the two digest lists
// alone in these tests.
Edition edition_with(std::vector<std::string> unwrapped, std::vector<std::string> retail) {
    return {.id = "t", .name = "Test disc", .files = {}, .unwrapped = std::move(unwrapped), .retail = std::move(retail)};
}

TEST(ExeCheck, GivesEachVerdict) {
    const TempDir dir;
    const auto good = exe::game_exe(game());
    const fs::path good_path = dir.write("ZVK.exe", good);
    auto image = exe::game_image(game());
    // The image is otherwise the readable game, so this one added section is what turns the
    // verdict to Protected.
    image.sections.push_back({.name = "stxt0000", .virtual_address = 0x700000, .data = {1, 2, 3}});
    const fs::path wrapped = dir.write("wrapped.exe", exe::write(image));
    auto no_cards = game();
    no_cards.cards.reset();
    const fs::path cardless = dir.write("cardless.exe", exe::game_exe(no_cards));
    const fs::path text = dir.write("notes.txt", "Just some text, no executable at all.\n");

    // The digest sits in the second edition, so the check has to look past a first one that does
    // not list it.
    const std::vector<Edition> listed = {edition_with({}, {}), edition_with({digest_of(good)}, {})};
    // The digest is in both lists, and the expected message is the copy-protected one: the retail
    // list outranks the unwrapped list.
    const std::vector<Edition> retail = {edition_with({digest_of(good)}, {digest_of(good)})};
    const struct {
        fs::path path;
        std::vector<Edition> editions;
        std::string message;
        std::uint64_t load_sets;
    } cases[] = {
        {good_path, {}, "Readable, but not an edition the remaster has been tested with.", 3},
        {good_path, listed, "Verified: Test disc.", 3},
        {good_path, retail,
         "This copy's ZVK.exe is copy-protected; ZVK Remastered needs an unprotected ZVK.exe from your own copy of "
         "the game.", 0},
        {wrapped, listed,
         "This copy's ZVK.exe is copy-protected; ZVK Remastered needs an unprotected ZVK.exe from your own copy of "
         "the game.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string() + " " + c.message);
        const auto check = check_exe(c.path, c.editions);
        EXPECT_EQ(check.verdict.message(), c.message);
        EXPECT_EQ(check.load_sets, c.load_sets);
        EXPECT_EQ(check.path, c.path);
        EXPECT_EQ(check.sha256.size(), 64u);
        EXPECT_EQ(check.verdict.acceptable(), c.load_sets > 0);
    }
    const auto of_cardless = check_exe(cardless, {});
    // Only the start is compared, because the table reader's own reason follows the colon.
    EXPECT_TRUE(of_cardless.verdict.message().starts_with(
        "This is not Skyhoop World Cup's ZVK.exe (its card table does not read: "))
        << of_cardless.verdict.message();
    EXPECT_EQ(of_cardless.load_sets, 0u);
    const auto of_text = check_exe(text, {});
    EXPECT_TRUE(of_text.verdict.message().starts_with(
        "This is not Skyhoop World Cup's ZVK.exe (its load-set table does not read: "))
        << of_text.verdict.message();
    EXPECT_TRUE(std::holds_alternative<NotGame>(of_text.verdict.kind));
}

// A device or a pipe typed in place of the executable answers at once.
TEST(ExeCheck, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    // A plain open for reading of a pipe that has no writer blocks, so this case shows that the
    // check does not wait for one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {fifo, "not a regular file"},
        {dir.path() / "absent", "No such file or directory"},
        {dir.path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        auto checking = std::async(std::launch::async, [&] { return check_exe(c.path, {}); });
        ASSERT_EQ(checking.wait_for(std::chrono::seconds(30)), std::future_status::ready) << c.path;
        const auto check = checking.get();
        EXPECT_EQ(check.verdict.message(), "This is not Skyhoop World Cup's ZVK.exe (" + c.reason + ").") << c.path;
        // No digest and no load sets: each of these is refused before its content counts for
        // anything.
        EXPECT_EQ(check.sha256, "");
        EXPECT_EQ(check.load_sets, 0u);
    }
}

TEST(ExeCheck, RefusesAFileOverTheLimitBeforeReadingIt) {
    const TempDir dir;
    const fs::path big = dir.path() / "big.exe";
    // Growing a two-byte file to 67108865 bytes puts it one byte over the limit without writing
    // the content out.
    fs::resize_file(dir.write("big.exe", "MZ"), kMaxExeBytes + 1);
    EXPECT_EQ(check_exe(big, {}).verdict.message(),
              "This is not Skyhoop World Cup's ZVK.exe (larger than 67108864 bytes).");
}

// Writes the low bytes of the value, lowest first, as the executable's headers store them: 65535
// in 2 bytes gives FF FF, 64 in 4 bytes gives 40 00 00 00. The caller must keep at + bytes within
// the vector.
void put_le(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Header offsets near the top of 32 bits, or at the file's end, and a count
// of headers that run far past it: nothing is read outside the file.
TEST(ExeCheck, TheSectionScanStaysInsideTheFile) {
    for (const std::size_t size : {std::size_t{64}, std::size_t{4096}}) {
        // The signature and file header take 24 bytes. Added in 32 bits, 0xFFFFFFF0 + 24 would
        // wrap to 8 and 0xFFFFFFE9 + 24 to 1, both inside the file; size - 8 leaves only 8 of the
        // 24 bytes.
        for (const std::uint64_t header : {std::uint64_t{0xFFFFFFF0}, std::uint64_t{0xFFFFFFE9}, std::uint64_t{size - 8}}) {
            // Exactly the file's bytes, so AddressSanitizer sees a read past them.
            std::vector<std::uint8_t> bytes(size, 's');
            put_le(bytes, 60, header, 4);
            EXPECT_TRUE(section_names(bytes).empty()) << size << " " << header;
            EXPECT_FALSE(check_exe_bytes("f", bytes, {}).verdict.acceptable());
        }
    }
    std::vector<std::uint8_t> many(4096, 0);
    // The header starts at 64. Its section count is at + 6 and its optional header size at + 20,
    // so 65535 there puts the section table far past the 4096 bytes.
    put_le(many, 60, 64, 4);
    put_le(many, 64 + 6, 65535, 2);
    put_le(many, 64 + 20, 65535, 2);
    EXPECT_TRUE(section_names(many).empty());
    put_le(many, 64 + 20, 0, 2);
    // With no optional header the table starts at 64 + 24 = 88, in steps of 40. A header counts
    // once its 8-byte name fits, so the last is at 4088 and ends at 4096: 4000 / 40 + 1 = 101
    // names out of the 65535 claimed.
    EXPECT_EQ(section_names(many).size(), (4096 - 88 - 8) / 40 + 1);
    // One byte short of the 64-byte DOS header, whose last field, at 60, holds the header offset.
    EXPECT_TRUE(section_names(std::vector<std::uint8_t>(63, 0)).empty());

    // Names keep their zero padding to 8 bytes, hence the explicit length in the expected strings:
    // without it they would end at the first zero.
    const auto names = section_names(exe::game_exe(game()));
    EXPECT_EQ(names, (std::vector<std::string>{std::string(".text\0\0\0", 8), std::string(".rdata\0\0", 8),
                                               std::string(".data\0\0\0", 8)}));
}

}  // namespace
}  // namespace zvk_launcher::setup
