/*
 * Apart from the name-key examples, each test writes loose files and archives into temporary
 * folders, opens them as a view and compares names, bytes and error texts. Small helpers make
 * repeatable bytes, unwrap results and open a folder or end the process. No test needs another to
 * run first, as each builds its own folder and view. Several compare buffer addresses as well as
 * bytes, to see that members share one unpacked buffer.
 */
#include "zvk_assets/vfs.hpp"

#include <algorithm>
#include <barrier>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/ccd_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_assets::vfs::Bytes;
using zvk_assets::vfs::Error;
using zvk_assets::vfs::Vfs;
using zvk_testing::CcdMember;
using zvk_testing::TempDir;
using Data = std::vector<std::uint8_t>;

Data data_of(std::string_view s) { return Data(s.begin(), s.end()); }

// The product alone would repeat after 256 bytes, so the index shifted right by 7 is mixed in and
// blocks 256 bytes apart differ. With seed 7, byte 1 is 7 and byte 128 is 896 ^ 1 = 897, cut to
// 129.
Data pattern(std::size_t size, unsigned seed) {
    Data out(size);
    for (std::size_t k = 0; k < size; ++k) out[k] = static_cast<std::uint8_t>((k * seed) ^ (k >> 7));
    return out;
}

// A failed result is recorded as a test failure with its text and yields no bytes, so the test
// goes on without touching a missing value.
Data contents(const zvk_assets::vfs::Result<Bytes>& bytes) {
    EXPECT_TRUE(bytes) << bytes.error().text();
    if (!bytes) return {};
    auto view = bytes->view();
    return Data(view.begin(), view.end());
}

// Vfs has no default constructor, so there is nothing to return on failure: the reason is recorded
// and the whole process aborts.
Vfs open_ok(const fs::path& folder) {
    auto vfs = Vfs::open(folder);
    if (!vfs) {
        ADD_FAILURE() << vfs.error().text();
        std::abort();
    }
    return std::move(*vfs);
}

const std::vector<CcdMember> three_members = {
    {"Readme.txt", data_of("the first member")},
    {"Sub\\Deep\\B.DAT", pattern(3000, 7)},
    {"c.bin", pattern(20000, 13)},
};

TEST(Normalize, Examples) {
    using zvk_assets::vfs::normalize;
    // In the second case the parts ".", "" and "." drop out, which leaves root/anims/a.fas. Since
    // ".." is not resolved, "a/../B/" loses only its last slash and its capital.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Frontend\\Common\\X.FSH", "frontend/common/x.fsh"},
        {"./root//Anims/./a.fas", "root/anims/a.fas"},
        {"././a", "a"},
        {"/", ""},
        {"", ""},
        {"a/../B/", "a/../b"},
        {"\xC3\x89T\xC3\xA9.FSH", "\xC3\x89t\xC3\xA9.fsh"},  // only ASCII letters fold
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(normalize(name), key) << name;
}

TEST(Vfs, FindsLooseFilesAndArchiveMembersByAnySpelling) {
    TempDir dir;
    dir.write("Sound/Music/A.MUS", "music bytes");
    // Members appear under the archive's path without its extension: "Readme.txt" in x.ccd is read
    // as x/readme.txt, and x.ccd itself gets no entry.
    dir.write("x.ccd", zvk_testing::write_ccd(three_members));
    Vfs vfs = open_ok(dir.path());

    for (const char* name : {"Sound\\Music\\A.MUS", "sound/music/a.mus", "./sound//music/a.mus", "./SOUND//music/A.mus"}) {
        EXPECT_EQ(contents(vfs.read(name)), data_of("music bytes")) << name;
    }
    EXPECT_EQ(contents(vfs.read("x/readme.txt")), three_members[0].bytes);
    EXPECT_EQ(contents(vfs.read("X\\SUB\\deep\\b.dat")), three_members[1].bytes);
    EXPECT_EQ(contents(vfs.read("x/c.bin")), three_members[2].bytes);
    // Keys are folded, but the entry keeps its capitals and only has its backslashes turned into
    // slashes.
    EXPECT_EQ(vfs.index().at("x/sub/deep/b.dat").name, "x/Sub/Deep/B.DAT");

    auto archive_itself = vfs.read("x.ccd");
    ASSERT_FALSE(archive_itself);
    EXPECT_EQ(archive_itself.error().kind, Error::Kind::NotFound);
    EXPECT_EQ(archive_itself.error().text(), "x.ccd: not found in the game data");
    EXPECT_FALSE(vfs.exists("x.ccd"));
    EXPECT_TRUE(vfs.exists("X/C.BIN"));
    EXPECT_EQ(vfs.read("Root\\Anims/x.fas").error().text(), "Root\\Anims/x.fas: not found in the game data");
}

TEST(Vfs, OverlaysCountWhatTheyChange) {
    TempDir data, loose, packed;
    data.write("a.txt", "data a");
    data.write("b.txt", "data b");
    loose.write("A.TXT", "overlay a");
    loose.write("new/c.txt", "overlay c");
    packed.write("p.ccd", zvk_testing::write_ccd(three_members));
    Vfs vfs = open_ok(data.path());

    // A.TXT folds to the existing key a.txt and changes its source, and new/c.txt is a new key,
    // which makes 2.
    EXPECT_EQ(vfs.add_overlay(loose.path()).value(), 2u);
    EXPECT_EQ(vfs.add_overlay(loose.path()).value(), 0u);  // same files, same sources
    EXPECT_EQ(contents(vfs.read("a.txt")), data_of("overlay a"));
    EXPECT_EQ(contents(vfs.read("b.txt")), data_of("data b"));
    // An archive gets a new number each time, so its members always count.
    EXPECT_EQ(vfs.add_overlay(packed.path()).value(), 3u);
    EXPECT_EQ(vfs.add_overlay(packed.path()).value(), 3u);
    EXPECT_EQ(vfs.archives().size(), 2u);

    auto missing = vfs.add_overlay(data.path() / "nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), (data.path() / "nope").string() + ": No such file or directory");
}

TEST(Vfs, LaterPathsWinInPathOrder) {
    struct Case {
        const char* archive;
        const char* expect;
    };
    // "x/y.fsh" sorts before "x.ccd" (the part "x" before "x.ccd"), but
    // after "X.CCD" (capitals sort first): the later one wins.
    for (const Case& c : {Case{"x.ccd", "member"}, Case{"X.CCD", "loose"}}) {
        SCOPED_TRACE(c.archive);
        TempDir dir;
        dir.write("x/y.fsh", "loose");
        // Both files lead to the key x/y.fsh, since the archive's name without extension folds to
        // "x". The bytes read back tell which of the two was indexed last.
        dir.write(c.archive, zvk_testing::write_ccd({{"y.fsh", data_of("member")}}));
        Vfs vfs = open_ok(dir.path());
        EXPECT_EQ(contents(vfs.read("x/y.fsh")), data_of(c.expect));
    }
}

TEST(Vfs, OpeningFailsWithThePathAndTheReason) {
    TempDir dir;
    Data bad = zvk_testing::write_ccd(three_members);
    // Spoils the first letter of the FKNL tag. Archive directories are parsed while indexing, so
    // the open itself fails and not some later read.
    bad[0] = 'G';
    dir.write("Sound.ccd", bad);
    auto vfs = Vfs::open(dir.path());
    ASSERT_FALSE(vfs);
    EXPECT_EQ(vfs.error().kind, Error::Kind::Format);
    EXPECT_EQ(vfs.error().text(), (dir.path() / "Sound.ccd").string() + ": not an FKNL archive");

    // A member table cut short: the end-of-data text with count and offset.
    TempDir cut;
    Data short_table(60, 0);  // one entry announced, its offset word missing
    // The tag must be right for parsing to get as far as the table. The buffer is 60 bytes long,
    // so the missing word would start at 60 = 0x3c, as the expected text says.
    std::copy_n("FKNL", 4, short_table.begin());
    zvk_testing::put_le32(short_table, zvk_testing::ccd_blob_offset_at, 60);
    zvk_testing::put_le32(short_table, zvk_testing::ccd_count_at, 1);
    zvk_testing::put_le32(short_table, zvk_testing::ccd_table_at, 24);  // the empty name
    cut.write("t.ccd", short_table);
    auto truncated = Vfs::open(cut.path());
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error().text(), (cut.path() / "t.ccd").string() + ": read of 4 bytes at 0x3c past end of data");

    auto missing = Vfs::open(dir.path() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Error::Kind::Io);
    EXPECT_EQ(missing.error().text(), (dir.path() / "missing").string() + ": No such file or directory");

    TempDir empty;
    EXPECT_TRUE(open_ok(empty.path()).index().empty());
}

TEST(Vfs, AnArchiveThatFailsToUnpackIsTriedAgain) {
    TempDir dir;
    const Data good = zvk_testing::write_ccd({{"a.bin", pattern(100, 3)}});
    Data broken = good;
    // The header holds the offset of the packed data, so the two zero bytes land in its commands
    // and leave the header and member table whole.
    const std::size_t commands = zvk_formats::util::le32(good.data() + zvk_testing::ccd_blob_offset_at) + 5;
    broken[commands] = 0x00;  // copy 3 bytes from 1 back, before any output
    broken[commands + 1] = 0x00;
    const fs::path path = dir.write("x.ccd", broken);
    // Opening succeeds because nothing is unpacked yet; the damage comes to light at the first
    // read of a member.
    Vfs vfs = open_ok(dir.path());

    auto first = vfs.read("x/a.bin");
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().text(), path.string() + ": back-reference 1 before start of output");
    // The same view is used again, so this read can succeed only if the failure was not kept and
    // the archive is read from disk once more.
    dir.write("x.ccd", good);
    EXPECT_EQ(contents(vfs.read("x/a.bin")), pattern(100, 3));
}

TEST(Vfs, ThreadsShareOneUnpackOfAColdArchive) {
    TempDir dir;
    std::vector<CcdMember> members;
    for (int k = 0; k < 8; ++k) members.push_back({"m" + std::to_string(k), pattern(50000, 2 * k + 1)});
    dir.write("big.ccd", zvk_testing::write_ccd(members));
    const Vfs vfs = open_ok(dir.path());

    // Sized before the threads start, so each writes its own slot without a lock and the vector
    // never reallocates. The slots are read only after the joins.
    std::vector<zvk_assets::vfs::Result<Bytes>> got(8, zvk_assets::vfs::Result<Bytes>(Bytes{}));
    std::barrier start(8);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k) {
        threads.emplace_back([&, k] {
            start.arrive_and_wait();
            got[k] = vfs.read("big/m" + std::to_string(k));
        });
    }
    for (std::thread& t : threads) t.join();

    const auto shared = vfs.blob(0);
    ASSERT_TRUE(shared);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(contents(got[k]), members[k].bytes);
        ASSERT_TRUE(got[k]);
        // Equal addresses mean the members are ranges of the one cached buffer, not copies of it.
        EXPECT_EQ(got[k]->buffer.get(), shared->get());
    }
    EXPECT_EQ(vfs.read("big/m3")->buffer.get(), shared->get());
}

TEST(Vfs, RangeReads) {
    TempDir dir;
    const fs::path archive = dir.write("x.ccd", zvk_testing::write_ccd(three_members));
    const fs::path loose = dir.write("Bank.dat", pattern(1000, 5));
    const Vfs vfs = open_ok(dir.path());
    const Data c = three_members[2].bytes;

    EXPECT_EQ(contents(vfs.read_range("x/c.bin", 0, c.size())), c);
    EXPECT_EQ(contents(vfs.read_range("x/c.bin", 10, 5)), Data(c.begin() + 10, c.begin() + 15));
    // A range of a member is a narrower view of the archive's shared buffer, so no bytes are
    // copied for it.
    EXPECT_EQ(vfs.read_range("x/c.bin", 0, c.size())->buffer.get(), vfs.blob(0)->get());
    const Data bank = pattern(1000, 5);
    EXPECT_EQ(contents(vfs.read_range("bank.dat", 990, 10)), Data(bank.begin() + 990, bank.end()));
    EXPECT_TRUE(vfs.read_range("bank.dat", 1000, 0));
    // Nothing read past a loose file's end is nothing, as a seek there and
    // an empty read are.
    for (const std::uint64_t past : {std::uint64_t{1001}, UINT64_MAX}) {
        const auto none = vfs.read_range("bank.dat", past, 0);
        ASSERT_TRUE(none) << none.error().text();
        EXPECT_EQ(none->size(), 0u);
    }

    struct Case {
        const char* name;
        std::uint64_t offset;
        std::size_t length;
        std::string text;
    };
    // Errors name the file on disk, which for a member is the archive, but the offset counts from
    // the member's start. Reading 11 bytes from 990 would end at 1001, one past the loose file's
    // 1000. UINT64_MAX + 2 would wrap to 1, so a bounds test by plain sum would let that case
    // through.
    const std::vector<Case> cases = {
        {"x/c.bin", 0, c.size() + 1, archive.string() + ": no 20001 bytes at 0x0"},
        {"x/c.bin", c.size(), 1, archive.string() + ": no 1 bytes at 0x4e20"},
        {"x/c.bin", UINT64_MAX, 2, archive.string() + ": no 2 bytes at 0xffffffffffffffff"},
        {"bank.dat", 990, 11, loose.string() + ": no 11 bytes at 0x3de"},
        // Refused from the file's size before any memory is taken.
        {"bank.dat", 0, SIZE_MAX, loose.string() + fmt::format(": no {} bytes at 0x0", SIZE_MAX)},
        {"bank.dat", UINT64_MAX, 1, loose.string() + ": no 1 bytes at 0xffffffffffffffff"},
    };
    for (const Case& k : cases) {
        auto r = vfs.read_range(k.name, k.offset, k.length);
        ASSERT_FALSE(r) << k.name;
        EXPECT_EQ(r.error().kind, Error::Kind::Io);
        EXPECT_EQ(r.error().text(), k.text);
    }
    EXPECT_EQ(vfs.read_range("nope", 0, 1).error().kind, Error::Kind::NotFound);
}

TEST(Vfs, ListsFoldersAndExtensionsInKeyOrder) {
    TempDir dir;
    dir.write("Top.FSH", "");
    dir.write("a.gro", "");
    dir.write("sound/B.fsh", "");
    dir.write("sound/a.dat", "");
    dir.write("sound/speech/x.dat", "");
    dir.write("soundx.fsh", "");
    dir.write("Pack.ccd", zvk_testing::write_ccd({{"Inner.FSH", {}}, {"deep\\y.fsh", {}}}));
    const Vfs vfs = open_ok(dir.path());

    using Names = std::vector<std::string>;
    // Order follows the folded keys, so Top.FSH comes last although capitals sort first in ASCII.
    // Subfolders, the archive's Pack folder among them, are not listed.
    EXPECT_EQ(vfs.list_dir(""), (Names{"a.gro", "soundx.fsh", "Top.FSH"}));
    EXPECT_EQ(vfs.list_dir("SOUND"), (Names{"sound/a.dat", "sound/B.fsh"}));
    EXPECT_EQ(vfs.list_dir("./sound/speech/"), (Names{"sound/speech/x.dat"}));
    EXPECT_EQ(vfs.list_dir("pack"), (Names{"Pack/Inner.FSH"}));
    EXPECT_EQ(vfs.list_dir("nothing"), Names{});
    EXPECT_EQ(vfs.with_extension("FSH"),
              (Names{"Pack/deep/y.fsh", "Pack/Inner.FSH", "sound/B.fsh", "soundx.fsh", "Top.FSH"}));
    // The dot is added by the call, so this looks for keys ending in "..fsh".
    EXPECT_EQ(vfs.with_extension(".fsh"), Names{});
    EXPECT_EQ(vfs.paths(), (Names{"a.gro", "Pack/deep/y.fsh", "Pack/Inner.FSH", "sound/a.dat", "sound/B.fsh",
                                  "sound/speech/x.dat", "soundx.fsh", "Top.FSH"}));
}

TEST(Vfs, NamesThatAreNotUtf8GetTheReplacementCharacter) {
    TempDir dir;
    // A lone 0xE9 is not valid UTF-8, so the indexed name gets U+FFFD, the bytes EF BF BD. Reading
    // by that name still works because the entry's source keeps the real path.
    dir.write("Caf\xE9.TXT", "latin");
    const Vfs vfs = open_ok(dir.path());
    ASSERT_EQ(vfs.list_dir(""), std::vector<std::string>{"Caf\xEF\xBF\xBD.TXT"});
    EXPECT_EQ(contents(vfs.read("caf\xEF\xBF\xBD.txt")), data_of("latin"));
}

TEST(Vfs, SymbolicLinksAreNotFollowed) {
    TempDir dir, elsewhere;
    dir.write("real/a.txt", "a");
    elsewhere.write("b.txt", "b");
    fs::create_symlink(dir.path() / "real" / "a.txt", dir.path() / "link.txt");
    fs::create_directory_symlink(elsewhere.path(), dir.path() / "linked");
    const Vfs vfs = open_ok(dir.path());
    EXPECT_TRUE(vfs.exists("real/a.txt"));
    EXPECT_FALSE(vfs.exists("link.txt"));
    EXPECT_FALSE(vfs.exists("linked/b.txt"));
    // Only real/a.txt is left: neither the linked file nor anything below the linked folder was
    // indexed.
    EXPECT_EQ(vfs.index().size(), 1u);

    // The data folder itself may be reached through a link.
    const Vfs through = open_ok(dir.path() / "linked");
    EXPECT_EQ(contents(through.read("B.TXT")), data_of("b"));
}

}  // namespace
