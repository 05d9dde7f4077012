/*
 * Builds small containers with the testing writers, parses them and compares fields or exact error
 * texts. Malformed inputs are mostly good ones with a single byte patched at a computed offset, so
 * a change in what the writers lay out would move those offsets. The path hash is instead compared
 * with a separate Python implementation, run as a child process. Error cases are listed in tables
 * and go through one helper that turns a result into text.
 */
#include "zvk_formats/audio.hpp"

#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/audio_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace za = zvk_formats::audio;
namespace wa = zvk_testing::audio;
using Bytes = std::vector<std::uint8_t>;

// Success becomes "ok", so one table can hold both accepted and rejected inputs.
std::string error_of(const auto& r) { return r ? std::string("ok") : r.error().text(); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Compares 1000 random paths with a second implementation of the hash, so that an error in the
// folding or the shifts would have to occur in both to go unseen.
TEST(PathHash, MatchesTheElfHashOfPythonOverFoldedBackslashedBytes) {
    if (zvk_testing::run_command("python3 -c 0").status != 0) GTEST_SKIP() << "no python3";
    // The fixed seed gives the same paths on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Both slashes and both letter cases are in here to exercise the folding. There is no newline,
    // which the list file uses as its separator.
    const std::string alphabet = "abcXYZ019_./\\-ABCDEFGHIJKLMNOPQRSTUVWxyz";
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i) {
        std::string p;
        const int len = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < len; ++k) p += alphabet[rng() % alphabet.size()];
        paths.push_back(p);
    }
    zvk_testing::TempDir dir;
    const auto list = dir.path() / "paths.txt";
    {
        // The inner scope closes the file, which flushes it before Python reads it.
        std::ofstream f(list);
        for (const auto& p : paths) f << p << '\n';
    }
    // Python integers do not wrap, hence the masks to 32 bits. The [:-1] drops the empty piece
    // after the last newline, leaving one hash per path.
    const std::string script =
        "import sys\n"
        "for line in open(sys.argv[1]).read().split('\\n')[:-1]:\n"
        "    h = 0\n"
        "    for b in line.lower().replace('/', '\\\\').encode():\n"
        "        h = ((h << 4) + b) & 0xffffffff\n"
        "        g = h & 0xf0000000\n"
        "        h = (h ^ (g >> 24)) & ~g & 0xffffffff\n"
        "    print(h)\n";
    const auto py = dir.path() / "hash.py";
    // The temporary stream is closed at the end of this statement, so the script is complete when
    // it is run.
    std::ofstream(py) << script;
    const auto r = zvk_testing::run_command("python3 '" + py.string() + "' '" + list.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    for (const auto& p : paths) {
        std::uint64_t want = 0;
        // Stops at the first missing number, as later paths would be compared with the wrong line.
        ASSERT_TRUE(lines >> want);
        EXPECT_EQ(za::path_hash(p), want) << p;
    }
}

// The same file name stands in two folders under different offsets, so a lookup that mixed up the
// folders would show.
Bytes sample_fat() {
    return wa::write_fat({
        {"", {{"root.bin", 0, 10}}},
        {"Folder", {{"Name.ext", 100, 20}, {"other.ext", 200, 30}}},
        {"Folder\\Deeper", {{"name.ext", 300, 40}}},
    });
}

TEST(Fat, LookupFoldsCaseAndSlashesAndSearchesTheRootForBareNames) {
    const auto fat = za::Fat::parse(sample_fat());
    ASSERT_TRUE(fat) << fat.error().text();
    ASSERT_EQ(fat->nodes.size(), 3u);
    ASSERT_EQ(fat->files.size(), 4u);
    // One path in two spellings, differing in slash and letter case, must reach the same entry.
    const auto a = fat->lookup("Folder/Name.ext"), b = fat->lookup("folder\\name.EXT");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->offset, 100u);
    EXPECT_EQ(b->offset, 100u);
    EXPECT_EQ(fat->lookup("FOLDER/deeper/NAME.ext")->offset, 300u);
    EXPECT_EQ(fat->lookup("root.bin")->offset, 0u);
    // A leading slash with nothing before it means the first node, not a folder with an empty name
    // to be hashed.
    EXPECT_EQ(fat->lookup("\\root.bin")->offset, 0u);
    EXPECT_FALSE(fat->lookup("name.ext"));    // bare names search the first node only
    EXPECT_FALSE(fat->lookup("\\name.ext"));
    EXPECT_FALSE(fat->lookup("nowhere/name.ext"));
    EXPECT_FALSE(za::Fat{}.lookup("root.bin"));
}

TEST(Fat, FirstOfEqualHashesWinsAndRangesClipToTheFileCount) {
    // Two files of the same name have the same hash; offset 1 marks the first of them.
    auto fat = *za::Fat::parse(wa::write_fat({{"", {{"a", 1, 1}, {"a", 2, 2}}}}));
    EXPECT_EQ(fat.lookup("A")->offset, 1u);
    fat.nodes[0].file_count = 200;  // past the end: clipped, no overrun
    EXPECT_EQ(fat.lookup("a")->offset, 1u);
}

// The patches count from the 24-byte head and 8 bytes per node, in which the first file is at byte
// 4 and the file count at byte 6.
TEST(Fat, RejectsBadTables) {
    auto longer = sample_fat();
    longer.push_back(0);
    auto bad_format = sample_fat();
    // Byte 4 is the low byte of the second head word, which must be 1.
    bad_format[4] = 2;
    auto noncontiguous = sample_fat();
    noncontiguous[24 + 8 + 4] = 2;  // folder 1 starts at file 2
    auto empty_anywhere = wa::write_fat({{"", {{"a", 1, 1}}}, {"empty", {}}});
    empty_anywhere[24 + 8 + 4] = 0x77;  // a node without files may name any first file
    auto short_cover = wa::write_fat({{"", {{"a", 1, 1}, {"b", 1, 1}}}});
    // The one node now claims 1 file while the table holds 2.
    short_cover[24 + 6] = 1;
    // A node count near 2^32 must not wrap the length check into a match.
    Bytes huge = {24, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0};
    // In the huge case n is 0x20000000, so 8n is exactly 2^32: in 32 bits the expected length
    // would come to 24, the size of the input.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {longer, "not a .fat table"},
        {bad_format, "not a .fat table"},
        {huge, "not a .fat table"},
        {noncontiguous, "node file ranges are not contiguous"},
        {short_cover, "node ranges do not cover the file table"},
        {empty_anywhere, "ok"},
        {Bytes(10, 0), "read of 4 bytes at 0x8 past end of data"},
        {Bytes(), "read of 4 bytes at 0x0 past end of data"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(error_of(za::Fat::parse(bytes)), text);
}

TEST(ParsePt, ReadsTagsMarkersAndLaterValues) {
    const auto pt = wa::Pt{}
                        .tag(0x82, 2)
                        .marker(0xFC)
                        .marker(0xFD)
                        .marker(0xFE)
                        .tag(0x84, 0, 0)
                        .tag(0x85, 0x0102030405060708)
                        .tag(0x82, 3, 4)
                        .bytes();
    // Eight bytes stand in for the chunk's tag and size, so the header is at 8 as it would be in a
    // stream.
    const auto bytes = cat({Bytes(8, 0), pt});
    const auto tags = za::parse_pt(bytes, 8);
    ASSERT_TRUE(tags) << tags.error().text();
    // The second value of 0x82 replaces the first, and the three markers leave no entry.
    EXPECT_EQ(*tags, (za::TagMap{{0x82, 3}, {0x84, 0}, {0x85, 0x0102030405060708}}));
}

TEST(ParsePt, Errors) {
    // The length 9 is refused at its own offset, 5, although all nine bytes are there.
    auto nine = cat({Bytes{'P', 'T', 0, 0, 0x84, 9}, Bytes(9, 1), Bytes{0xFF}});
    const std::vector<std::tuple<Bytes, std::size_t, std::string>> cases = {
        {nine, 0, "PT tag 0x84 at 0x5 has 9 bytes"},
        {Bytes{'P', 'T', 0, 1, 0xFF}, 8, "SCHl at 0x0 has no PT header"},
        {Bytes{'P', 'T'}, 8, "SCHl at 0x0 has no PT header"},
        {Bytes{'P', 'T', 0, 0}, 0, "read of 1 bytes at 0x4 past end of data"},
        {Bytes{'P', 'T', 0, 0, 0x84}, 0, "read of 1 bytes at 0x5 past end of data"},
        {Bytes{'P', 'T', 0, 0, 0x84, 3, 1}, 0, "read of 3 bytes at 0x6 past end of data"},
    };
    for (const auto& [bytes, at, text] : cases) {
        // Cases at 8 get the room of a chunk header in front, which the message subtracts again to
        // name the chunk at 0x0.
        Bytes padded = at == 8 ? cat({Bytes(8, 0), bytes}) : bytes;
        EXPECT_EQ(error_of(za::parse_pt(padded, at)), text);
    }
}

// Comes to four chunks with the opening and closing ones. The SCDl chunk is 48 bytes, its 8-byte
// header and 40 of data, and the limit tests below count on that.
Bytes small_stream(std::uint64_t samples = 28) {
    return wa::write_schl(wa::Pt{}.tag(0x82, 2).tag(0x85, samples).tag(0x84, 32000).bytes(),
                          {{"SCCl", {1, 0, 0, 0}}, {"SCDl", Bytes(40, 0)}});
}

TEST(WalkStream, DescribesTheStream) {
    const auto s = small_stream();
    // The bytes in front show that offsets count from the buffer's start, and those behind that
    // the walk stops at SCEl without reading on.
    const auto bytes = cat({Bytes(16, 0), s, Bytes(5, 0)});
    const auto w = za::walk_stream(bytes, 16, false, 0);
    ASSERT_TRUE(w) << w.error().text();
    EXPECT_EQ(w->second, 16 + s.size());
    EXPECT_EQ(w->first.offset, 16u);
    EXPECT_EQ(w->first.length, s.size());
    EXPECT_EQ(w->first.chunks, 4u);
    EXPECT_EQ(w->first.channels, 2u);
    EXPECT_EQ(w->first.rate, 32000u);
    EXPECT_EQ(w->first.samples, 28u);
    EXPECT_EQ(w->first.codec, "ovra-xa");
    // Builds a stream whose sole tag is 0xA0, to see how its value alone picks the codec name.
    const auto codec = [](std::uint64_t a0) {
        const auto b = wa::write_schl(wa::Pt{}.tag(0xA0, a0).bytes(), {});
        return za::walk_stream(b, 0, false, 0)->first.codec;
    };
    EXPECT_EQ(codec(4), "vocelle");
    EXPECT_EQ(codec(10), "?");
    // With no tags at all, the defaults must come through and the sample count must stay unset.
    const auto plain = wa::write_schl(wa::Pt{}.bytes(), {});
    const auto d = za::walk_stream(plain, 0, false, 0)->first;
    EXPECT_EQ(d.channels, 1u);
    EXPECT_EQ(d.rate, 22050u);
    EXPECT_FALSE(d.samples);
}

TEST(WalkStream, Errors) {
    const auto pt = wa::Pt{}.bytes();
    auto size4 = wa::write_schl(pt, {{"SCDl", Bytes(8, 0)}});
    // The SCHl chunk takes 13 bytes, 8 of header and 5 of PT, so the next chunk starts at 0xd with
    // its size 4 bytes in.
    size4[13 + 4] = 4;  // the SCDl chunk's size
    const auto unclosed = wa::write_schl(pt, {{"SCDl", Bytes(8, 0)}}, false);
    const auto odd_tag = wa::write_schl(pt, {{"SC\x01\"", Bytes(8, 0)}});
    // The size 12 leaves out the PT terminator. The tags still parse, but the walk then stands at
    // 12 with one byte left, too few for a header.
    const auto bare = cat({Bytes{'S', 'C', 'H', 'l', 12, 0, 0, 0}, pt});
    const std::vector<std::tuple<Bytes, std::string>> cases = {
        {size4, "bad block \"SCDl\" at 0xd"},
        {odd_tag, "bad block \"SC\\u{1}\\\"\" at 0xd"},
        {unclosed, "stream at 0x0 runs past its container"},
        {Bytes{'S', 'C', 'H', 'x'}, "no SCHl at 0x0"},
        {Bytes{'S', 'C', 'H', 'l', 8, 0, 0, 0}, "SCHl at 0x0 has no PT header"},
        {bare, "stream at 0x0 runs past its container"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(error_of(za::walk_stream(bytes, 0, false, 0)), text);
    // Bounded inside the stream: a chunk that crosses the limit is bad, a
    // header that no longer fits ends the walk.
    const auto s = small_stream();
    // SCEl starts 8 bytes before the end, so this limit leaves 7 bytes and the walk ends without a
    // closing chunk.
    EXPECT_EQ(error_of(za::walk_stream(s, 0, true, s.size() - 1)), "stream at 0x0 runs past its container");
    // SCDl starts 56 bytes before the end; a limit 9 short leaves 47 bytes for its 48.
    EXPECT_EQ(error_of(za::walk_stream(s, 0, true, s.size() - 9)),
              fmt::format("bad block \"SCDl\" at {:#x}", s.size() - 8 - 48));
}

TEST(StreamRun, SplitsPaddedStreams) {
    const auto a = small_stream(10), b = small_stream(20);
    // Starting at 0x40 shows that the alignment counts from the run's start: the second stream is
    // at 0x140 and not at 0x100.
    const auto run = wa::write_run({a, b, a}, 0x40, 256);
    const auto streams = za::stream_run(run, 0x40, run.size(), 256);
    ASSERT_TRUE(streams) << streams.error().text();
    ASSERT_EQ(streams->size(), 3u);
    EXPECT_EQ((*streams)[0].offset, 0x40u);
    EXPECT_EQ((*streams)[1].offset, 0x140u);
    EXPECT_EQ((*streams)[1].samples, 20u);
    EXPECT_EQ((*streams)[2].offset, 0x240u);
    // An empty range gives an empty list, not an error, even at an offset that is off the streams.
    EXPECT_TRUE(za::stream_run(run, 5, 5, 256)->empty());
    // A hostile end far past the buffer ends with the buffer, at once.
    EXPECT_EQ(za::stream_run(run, 0x40, SIZE_MAX, 1)->size(), 3u);
}

TEST(StreamRun, NonZeroPaddingNamesWhereThePaddingBegan) {
    // A stream from 0x100 to 0x1f0; padding up to 0x200 with a stray byte.
    const auto pt = wa::Pt{}.bytes();
    // Takes off the headers of three chunks and the PT bytes, so that the stream is 0xF0 long and
    // leaves 16 bytes of padding.
    const std::size_t body = 0xF0 - 8 - 8 - 8 - pt.size();
    const auto s = wa::write_schl(pt, {{"SCDl", Bytes(body, 0)}});
    ASSERT_EQ(s.size(), 0xF0u);
    auto run = wa::write_run({s, s}, 0x100, 256);
    EXPECT_EQ(za::stream_run(run, 0x100, run.size(), 256)->size(), 2u);
    // The stray byte lies 8 bytes into the padding, yet the message names 0x1f0, where the padding
    // starts.
    run[0x1F8] = 1;
    EXPECT_EQ(error_of(za::stream_run(run, 0x100, run.size(), 256)), "non-zero bytes between streams at 0x1f0");
    // The stream's walk is bounded by the run's end.
    EXPECT_EQ(error_of(za::stream_run(run, 0x100, 0x1E0, 256)), "bad block \"SCDl\" at 0x10d");
}

TEST(ReadHdr, PathAndPayload) {
    const Bytes payload{1, 2, 3};
    // The path has 9 bytes, the last of them not ASCII, and 3 filler bytes separate its NUL from
    // the payload.
    const auto file = wa::write_hdr("spch\\dat\xe9", payload, 3);
    const auto h = za::read_hdr(file);
    ASSERT_TRUE(h) << h.error().text();
    // The byte E9 is read as Latin-1 and comes out as two bytes of UTF-8.
    EXPECT_EQ(h->path, "spch\\dat\u00e9");
    EXPECT_EQ(h->payload_offset, 4u + 9 + 1 + 3);
    EXPECT_EQ(Bytes(h->payload.begin(), h->payload.end()), payload);
    const auto bare = wa::write_hdr("p", {});
    const auto empty = za::read_hdr(bare);
    ASSERT_TRUE(empty);
    // 4 bytes of offset, 1 of path and the NUL make 6, which is also the file's size, so the
    // payload is empty.
    EXPECT_EQ(empty->payload_offset, 6u);
    EXPECT_TRUE(empty->payload.empty());
}

TEST(ReadHdr, Errors) {
    // With the path "a" the NUL is at 5 and the file ends at 6, so 6 is the sole valid offset: 5
    // would fall on the NUL and 7 past the end.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {Bytes{6, 0, 0}, "read of 4 bytes at 0x0 past end of data"},
        {Bytes{6, 0, 0, 0}, "no NUL in .hdr path"},
        {Bytes{6, 0, 0, 0, 'a', 'b'}, "no NUL in .hdr path"},
        {Bytes{5, 0, 0, 0, 'a', 0}, "bad .hdr data offset"},
        {Bytes{7, 0, 0, 0, 'a', 0}, "bad .hdr data offset"},
        {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, "bad .hdr data offset"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(error_of(za::read_hdr(bytes)), text);
}

}  // namespace
