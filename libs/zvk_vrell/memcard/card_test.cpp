/*
 * Checks that the RAM card and the folder card give the answers their callers rely on, and that a
 * save on disk outlives overwriting, deletion and a failed write. The disk tests other than
 * TracedWrite build a Home, which points the save folder into a temporary directory, and compare
 * the card's answers with the files found there. WriteGoesThroughASyncedTemporary runs this same
 * binary again under strace, filtered to TracedWrite, and reads the order of system calls from the
 * trace.
 */
#include "zvk_vrell/memcard/card.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "testing/file_size_limit.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"

namespace {

namespace mc = zvk_vrell::memcard;
namespace fs = std::filesystem;

// Counts up from `seed`, wrapping at 256, so a shorter run with the same seed is the start of a
// longer one: bytes_of(10, 1) is 1 to 10, the first ten bytes of bytes_of(100, 1). The read limits
// are checked that way.
std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i);
    return out;
}

std::vector<std::uint8_t> file_bytes(const fs::path& p) {
    return zvk_core::read_file(p).value_or(std::vector<std::uint8_t>{});
}

// Sorted because a directory iterator gives names in no fixed order.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// USERPROFILE has to be cleared as it wins over HOME in DirCard::documents. `env` is declared
// after `dir`, so it is destroyed first, while `dir` is still alive.
struct Home {
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    Home() {
        env.set("USERPROFILE", std::nullopt);
        env.set("HOME", dir.path().string());
    }
    mc::DirCard card() const { return *mc::DirCard::documents("T"); }
};

TEST(MemoryCard, StoresReadsAndForgets) {
    mc::MemoryCard card;
    EXPECT_FALSE(card.exists());
    EXPECT_EQ(card.read(10).error(), mc::ReadError{false});
    EXPECT_EQ(card.free_bytes(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(card.write(bytes_of(100, 1)), mc::kWritten);
    EXPECT_EQ(card.read(10).value(), bytes_of(10, 1));
    EXPECT_EQ(card.read(1000).value(), bytes_of(100, 1));
    // With a forced status the write reports failure and must leave the 100 bytes stored before.
    card.forced_status = mc::kWriteFailed;
    EXPECT_EQ(card.write(bytes_of(5, 9)), mc::kWriteFailed);
    EXPECT_EQ(*card.image, bytes_of(100, 1));
    EXPECT_TRUE(card.remove());
    EXPECT_FALSE(card.exists());
    EXPECT_FALSE(card.remove());
    EXPECT_EQ(card.read(10).error(), mc::ReadError{false});
}

TEST(DirCard, TheCardLivesInTheDocumentsSavesFolder) {
    Home h;
    const mc::DirCard card = h.card();
    EXPECT_EQ(card.folder(), h.dir.path() / "Documents" / "Ovra Games Saves" / "T");
    EXPECT_EQ(card.file(), card.folder() / "T");
    // With both variables set USERPROFILE wins; /nowhere would show up in the path if HOME were
    // used.
    h.env.set("USERPROFILE", (h.dir.path() / "profile").string());
    h.env.set("HOME", "/nowhere");
    EXPECT_EQ(mc::DirCard::documents("T")->file(),
              h.dir.path() / "profile" / "Documents" / "Ovra Games Saves" / "T" / "T");
    // A title names one file inside its folder, never a way out of it.
    for (const char* title : {"", ".", "..", "../x", "a/b", "a\\b"})
        EXPECT_FALSE(mc::DirCard::documents(title)) << title;
    h.env.set("USERPROFILE", std::nullopt);
    h.env.set("HOME", std::nullopt);
    EXPECT_FALSE(mc::DirCard::documents("T"));
}

TEST(DirCard, ReadsAtMostWhatIsAskedAndWritesExactlyTheNewBytes) {
    Home h;
    mc::DirCard card = h.card();
    EXPECT_FALSE(card.exists());
    EXPECT_EQ(card.read(10).error(), mc::ReadError{false});
    EXPECT_EQ(card.free_bytes(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(fs::is_directory(card.folder()));
    EXPECT_EQ(card.write(bytes_of(100, 1)), mc::kWritten);
    EXPECT_TRUE(card.exists());
    EXPECT_EQ(card.read(10).value(), bytes_of(10, 1));
    EXPECT_EQ(card.read(1 << 20).value(), bytes_of(100, 1));
    EXPECT_EQ(card.write(bytes_of(30, 7)), mc::kWritten);
    EXPECT_EQ(file_bytes(card.file()), bytes_of(30, 7));
    // The replaced save stays beside it.
    EXPECT_EQ(file_bytes(card.old_file()), bytes_of(100, 1));
    // Neither T.part nor T.old.part may be left after a write that worked.
    EXPECT_EQ(names_in(card.folder()), (std::vector<std::string>{"T", "T.old"}));
    EXPECT_TRUE(card.remove());
    EXPECT_FALSE(card.exists());
    EXPECT_EQ(card.read(10).error(), mc::ReadError{false});
    EXPECT_EQ(names_in(card.folder()), (std::vector<std::string>{"T.old"}));
    // `remove` renames the card over T.old, so the 30 bytes replace the 100 kept there before.
    EXPECT_EQ(file_bytes(card.old_file()), bytes_of(30, 7));
    EXPECT_FALSE(card.remove());
}

TEST(DirCard, AFolderThatCannotBeMadeTakesNoSave) {
    Home h;
    const fs::path saves = h.dir.path() / "Documents" / "Ovra Games Saves";
    fs::create_directories(saves);
    // A plain file named T stands where the card's folder should go, so the folder cannot be made
    // and `write` gives up before it opens anything.
    std::ofstream(saves / "T") << "in the way";
    mc::DirCard card = h.card();
    EXPECT_FALSE(card.free_bytes());
    EXPECT_EQ(card.write(bytes_of(10, 1)), mc::kWriteNotOpened);
    EXPECT_FALSE(card.exists());
}

TEST(DirCard, AWriteFailingPartWayLeavesTheOldSaveWhole) {
    Home h;
    mc::DirCard card = h.card();
    ASSERT_EQ(card.write(bytes_of(100, 1)), mc::kWritten);
    ASSERT_EQ(card.write(bytes_of(100, 2)), mc::kWritten);
    // The limit object lives just for this one write. 10000 bytes do not fit in 4096, so the
    // failure comes after the folder is ready and the answer is kWriteFailed, not kWriteNotOpened.
    const std::uint8_t status = [&] {
        const zvk_testing::FileSizeLimit limit(4096);
        EXPECT_TRUE(limit.ok());
        return card.write(bytes_of(10000, 3));
    }();
    EXPECT_EQ(status, mc::kWriteFailed);
    EXPECT_EQ(file_bytes(card.file()), bytes_of(100, 2));
    EXPECT_EQ(names_in(card.folder()), (std::vector<std::string>{"T", "T.old"}));
    // The ".old" is still the save before, a file of its own, so deleting
    // the card after the failure takes it away.
    EXPECT_EQ(file_bytes(card.old_file()), bytes_of(100, 1));
    ASSERT_TRUE(card.remove());
    EXPECT_FALSE(card.exists());
    EXPECT_EQ(file_bytes(card.old_file()), bytes_of(100, 2));
}

// A card and ".old" that are one file (as a failed write left them before):
// deleting the card still takes its name away.
TEST(DirCard, DeletingACardLinkedToItsOldCopyRemovesTheCard) {
    Home h;
    mc::DirCard card = h.card();
    ASSERT_EQ(card.write(bytes_of(100, 1)), mc::kWritten);
    // Two names for one file make the rename in `remove` succeed without doing anything, so the
    // card has to be unlinked by name.
    ASSERT_EQ(::link(card.file().c_str(), card.old_file().c_str()), 0);
    ASSERT_TRUE(card.remove());
    EXPECT_FALSE(card.exists());
    EXPECT_EQ(names_in(card.folder()), (std::vector<std::string>{"T.old"}));
    EXPECT_FALSE(card.remove());
}

// Run by the next test under strace (where the leak checker cannot run);
// skipped on its own.
TEST(DirCard, TracedWrite) {
    // HOME comes from the Home of the test that starts this process, so the write lands in that
    // test's directory.
    const char* home = std::getenv("ZVK_CARD_TRACE_HOME");
    if (!home) GTEST_SKIP() << "run under strace by WriteGoesThroughASyncedTemporary";
    mc::DirCard card = *mc::DirCard::documents("T");
    ASSERT_EQ(card.write(bytes_of(64, 5)), mc::kWritten);
}

TEST(DirCard, WriteGoesThroughASyncedTemporary) {
    // A trial run comes first, as strace may be absent or not allowed to trace.
    if (std::system("strace -f -o /dev/null true > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    Home h;
    const fs::path trace = h.dir.path() / "trace.txt";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The variables in front pass through strace to the traced binary, along with the HOME set by
    // `h`.
    const std::string command = "ZVK_CARD_TRACE_HOME=1 ASAN_OPTIONS=detect_leaks=0 strace -f -o '" + trace.string() +
                                "' -e trace=openat,fsync,rename,renameat2 '" + self +
                                "' --gtest_filter=DirCard.TracedWrite > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = zvk_testing::text_of(trace);
    const std::string temp = (h.card().folder() / "T.part").string();
    const std::size_t open = text.find("openat(AT_FDCWD, \"" + temp + "\", O_WRONLY|O_CREAT|O_TRUNC");
    ASSERT_NE(open, std::string::npos) << text;
    // Each search starts where the one before matched, so the order is checked too: open, fsync,
    // rename, fsync.
    const std::size_t sync = text.find("fsync(", open);
    ASSERT_NE(sync, std::string::npos) << text;
    // rename or renameat2, as the C library likes.
    std::size_t rename = sync;
    while ((rename = text.find("rename", rename + 1)) != std::string::npos) {
        const std::string line = text.substr(rename, text.find('\n', rename) - rename);
        // The closing quote tells the save's path from the temporary's, since .../T is also the
        // start of .../T.part.
        if (line.find(temp) != std::string::npos && line.find(h.card().file().string() + "\"") != std::string::npos &&
            line.ends_with("= 0"))
            break;
    }
    ASSERT_NE(rename, std::string::npos) << text;
    EXPECT_NE(text.find("fsync(", rename), std::string::npos) << text;  // the folder
    EXPECT_EQ(file_bytes(h.card().file()), bytes_of(64, 5));
}

}  // namespace
