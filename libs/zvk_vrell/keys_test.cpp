/*
 * Checks the key bindings from raw bytes to disk and back: a file's bytes are laid over the
 * built-in table, looked up, rebound and unbound through `Keys`, then saved and read again.
 * Expected results are mostly the default table with a few words changed, so the indexes written
 * here rest on that table's layout. The tests that touch the disk each make their own temporary
 * folder. The failing save runs in a forked child, because it needs a process-wide limit that must
 * not reach the other tests.
 */
#include "zvk_vrell/keys.hpp"

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/key_bindings_writer.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_vrell::keys {
namespace {

// The marks follow from the section lengths: 19 words fill 0 to 18 with a mark at 19, then three
// sections of 16 put marks at 36, 53 and 70, which makes 71 words. A word added to a section
// shifts all later indexes used in these tests.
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
    // Cut to 10 bytes: 4 of header, 4 of the first word and 2 of the second. The second word
    // therefore gets only its low half, 0x3344, and keeps the table's high half.
    std::vector<std::uint8_t> header_and_six = zvk_testing::key_bindings_file(std::vector<std::uint32_t>{0xAABBCCDD, 0x11223344});
    header_and_six.resize(10);
    std::vector<std::uint8_t> foreign = zvk_testing::key_bindings_file(all);
    // Byte 3 is the top byte of the little-endian header word, so one wrong byte there is enough
    // for a refusal.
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
        // A fresh table for each case, so that a refused file can be seen to change nothing.
        Entries e = default_table;
        EXPECT_EQ(apply_file(e, c.bytes), c.ok) << c.name;
        EXPECT_EQ(e[0], c.entry0) << c.name;
        EXPECT_EQ(e[1], c.entry1) << c.name;
        EXPECT_EQ(e[8], c.entry8) << c.name;
        // The end mark must outlast the 72-word file too: word 71 is the last that may land.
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

    // `load` changes the bindings, so it is called on a copy of the const `k`; loading a second
    // time from the same path works.
    Keys again = k;
    EXPECT_TRUE(again.load());
    // A missing file and a folder both fail to read. `with_file` then hands back the built-in
    // table, and a later `load` reports false.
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
    // A mebibyte of 0xEE follows the 288 bytes that count; none of it may show in the entries.
    bytes.resize(bytes.size() + (1u << 20), 0xEE);
    const Keys k = Keys::with_file(dir.write("big", bytes));
    EXPECT_EQ(k.entries, default_table);
}

TEST(Keys, AFifoInTheFilesPlaceIsARefusedRead) {
    zvk_testing::TempDir dir;
    const std::filesystem::path fifo = dir.path() / "KeyConfig data";
    // Opening a FIFO for reading normally blocks until a writer comes, so this test ends only if
    // the loader avoids that wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Keys k = Keys::with_file(fifo);  // would wait for a writer for good
    EXPECT_FALSE(k.load());
    EXPECT_EQ(k.entries, default_table);
}

TEST(Keys, GetAndSetFromThePlayersSection) {
    const Keys fresh;
    struct Get {
        std::uint8_t player;
        std::uint16_t control, key;
    };
    // The second control-12 word of section 0 is never reached; a player
    // past the two reads section 0.
    for (const Get& g : {Get{0, 1, 242}, Get{1, 1, 59}, Get{0, 12, 118}, Get{5, 1, 242}, Get{1, 0, 0}, Get{0, 20, 0}})
        EXPECT_EQ(fresh.get(g.player, g.control), g.key) << int{g.player} << " " << g.control;

    Keys k;
    // Control 16 takes its partner 17 along, words 9 and 10. Words 17 and 18 hold the same two
    // controls later in section 0 and stay as they are, since only the first match is rebound.
    k.set(0, 16, 30);
    Entries want = default_table;
    want[9] = 30u << 16 | 16;
    want[10] = 30u << 16 | 17;
    EXPECT_EQ(k.entries, want);
    k.set(1, 99, 5);  // no such control
    EXPECT_EQ(k.entries, want);
    // A player whose section the table does not reach has none.
    k.sections[1] = 9;
    // The table ends before a section 9 is reached, so `get` answers 0 and `set` changes nothing.
    EXPECT_EQ(k.get(1, 1), 0);
    k.set(1, 1, 7);
    EXPECT_EQ(k.entries, want);
}

TEST(Keys, IsFreeUnbindsWhatItFinds) {
    struct Case {
        std::string name;
        std::uint8_t player;
        std::uint16_t key;
        bool free;
        std::vector<std::size_t> cleared;  // words whose key became 0
    };
    const std::vector<Case> cases = {
        {"W, in the other section", 0, 59, false, {22}},
        {"keypad 6, with its partner", 1, 119, false, {9, 10}},
        {"a pad code searches the own section only", 0, 20, true, {}},
        {"unbound words are found", 0, 0, false, {}},
        {"a key bound nowhere", 3, 200, true, {}},
    };
    for (const Case& c : cases) {
        Keys k;
        EXPECT_EQ(k.is_free(c.player, c.key), c.free) << c.name;
        Entries want = default_table;
        // Unbinding clears the key half and keeps the control id: 59 << 16 | 1 becomes 1.
        for (std::size_t w : c.cleared) want[w] &= 0xFFFF;
        EXPECT_EQ(k.entries, want) << c.name;
        // The first call cleared what it found, so a second one finds the key free. Key 0 is left
        // out because unbound words go on matching it.
        if (!c.free && c.key != 0) {
            EXPECT_TRUE(k.is_free(c.player, c.key)) << c.name;
        }
    }
}

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Keys, SaveWritesTheFileTheLoaderReads) {
    zvk_testing::TempDir dir;
    Keys k = Keys::with_file(dir.path() / "KeyConfig data");
    // Without a path there is nowhere to write, so the save is refused.
    EXPECT_FALSE(Keys{}.save());
    k.set(0, 1, 0x1234);
    k.entries[70] = 0xFFFFFFFF;
    ASSERT_TRUE(k.save());
    const std::vector<std::uint8_t> file = bytes_of(*k.path);
    ASSERT_EQ(file.size(), kFileSize);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 4), (std::vector<std::uint8_t>{1, 1, 0x44, 0x50}));
    EXPECT_EQ(Keys::with_file(k.path).entries, k.entries);
    // A single entry in the folder shows that the temporary was renamed and not left beside the
    // file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Keys, AFailedSaveLeavesTheOldFileWhole) {
    zvk_testing::TempDir dir;
    Keys k = Keys::with_file(dir.path() / "KeyConfig data");
    ASSERT_TRUE(k.save());
    const std::vector<std::uint8_t> before = bytes_of(*k.path);
    k.set(0, 1, 0x4321);
    // A file-size limit binds root too; with SIGXFSZ ignored the write
    // fails instead of ending the process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        // 100 bytes is less than the 288 of a full file, so the write cannot complete.
        const rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        // `_exit` skips destructors, so the child does not delete the folder the parent still
        // checks. Status 0 means the save was refused, 1 that it claimed success, 3 that the limit
        // could not be set.
        _exit(k.save() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save answered true";
    EXPECT_EQ(bytes_of(*k.path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // A folder where the file should be.
    Keys folder;
    // A regular file cannot be renamed over a folder, so the save fails at its last step at the
    // latest.
    folder.path = dir.path();
    EXPECT_FALSE(folder.save());
}

}  // namespace
}  // namespace zvk_vrell::keys
