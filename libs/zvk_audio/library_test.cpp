/*
 * Exercises the sound library end to end against a small audio tree written into a temporary
 * directory, opened as a Vfs and then as a Library. Expected samples come from decoding the same
 * generated streams directly, while comparing pointers instead of samples shows that two calls
 * shared one cached object. Failures are checked by error kind or exact text, so changing a
 * message's wording breaks tests here. The cache races are forced through the before-insert hook,
 * which holds threads back until all have missed.
 */
#include "zvk_audio/library.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/audio_tree.hpp"
#include "testing/audio_writer.hpp"
#include "testing/byte_buffer.hpp"
#include "testing/sound_data_writer.hpp"
#include "testing/sound_map_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/schl.hpp"

namespace {

using zvk_audio::library::Library;
using zvk_audio::library::Sound;
using zvk_assets::vfs::Vfs;
namespace wd = zvk_testing::sound_data;
namespace wm = zvk_testing::sound_map;

std::vector<std::uint8_t> u32s(std::initializer_list<std::uint32_t> words) {
    zvk_testing::ByteBuffer b;
    for (auto w : words) b.u32(w);
    return b.bytes;
}

// The shared Audio/ tree, a test map, and speech entries.
struct Tree {
    // Owns the files on disk, so a Tree has to outlive the reads made through a Vfs opened on it.
    zvk_testing::TempDir dir;
    // Kept so that the speech test can decode the originals and compare them with what the library
    // returns.
    std::vector<std::vector<std::uint8_t>> speech_streams;

    Tree() {
        for (const auto& f : zvk_testing::audio_tree::write_audio_tree()) dir.write(f.path, f.bytes);
        wm::Map bounds;
        bounds.banks = {{"sfx"}};
        // Event 5 has three choices, written as sound number and bound: sound 1 at 0, sound 3 at
        // 100, sound 1 at 200. A draw of 0 must skip the first choice, and a draw past 200 finds
        // no bound above it and falls to the last.
        bounds.groups = {{{{5, {{{}, {}, {}}, {{{1, 0}, {3, 100}, {1, 200}}, {}, {}}}}}}};
        dir.write("Audio/cats/bounds.map", wm::write_map(bounds));

        // The arguments differ for every stream (300 and 600, 400 and 750, 500 and 900, 600 and
        // 1050), so a swapped or repeated stream shows up in the comparison.
        for (int i = 0; i < 4; ++i) speech_streams.push_back(wd::tone(300 + 100 * i, 600 + 150 * i));
        // The zero in the middle shows whether the sentence bytes come back whole or are cut at
        // the first null.
        const std::vector<std::uint8_t> sentences{'A', 'B', 0, 'C', 'D'};
        auto big = wd::speech_entry({speech_streams[0]}, sentences);
        big[big.size() - 4] = 0x10;  // S far larger than the entry
        auto wraps = wd::speech_entry({speech_streams[0]}, {});
        // The last four bytes become FF FF FF F8, so S is 0xFFFFFFF8. Adding 12 in 32 bits gives
        // 4, which looks small enough to fit the entry; only a wider sum shows that it does not.
        for (std::size_t k = 4; k >= 1; --k) wraps[wraps.size() - k] = k == 1 ? 0xF8 : 0xFF;  // S + 12 wraps in 32 bits
        const auto speech = wd::write_speech({{"", "four.dat", wd::speech_entry(speech_streams, sentences)},
                                              {"Chal", "big.dat", big},
                                              {"", "wraps.dat", wraps}});
        dir.write("Audio/English/dat.dat", speech.dat);
        dir.write("Audio/English/fat/dat.fat", speech.fat);
    }
    // Opens a new Vfs on every call, so a test that adds a file can ask for another one
    // afterwards.
    Vfs vfs() const { return Vfs::open(dir.path()).value(); }
};

// Decodes without going through the library, as an independent reference. The result is a separate
// object, so compare its samples, not its pointer.
Sound decoded(std::span<const std::uint8_t> stream) {
    return std::make_shared<const zvk_formats::ovra_audio::Pcm>(zvk_formats::ovra_audio::decode_schl(stream).value());
}

template <class R>
std::string error_of(const R& r) {
    // Success becomes "ok", so a call that should have failed shows up as a plain string mismatch.
    return r ? "ok" : r.error().text();
}

TEST(Library, OpenNeedsTheBankTable) {
    const zvk_testing::TempDir empty;
    const auto vfs = Vfs::open(empty.path()).value();
    const auto lib = Library::open(vfs);
    ASSERT_FALSE(lib);
    EXPECT_EQ(lib.error().kind, zvk_audio::Error::Kind::Vfs);
    // The text must equal that of a direct read of the same path: the library passes the file
    // system's error on unchanged.
    EXPECT_EQ(lib.error().text(), vfs.read("Audio/cats/banks.fat").error().text());
}

TEST(Library, BanksAndTheirSounds) {
    const Tree tree;
    const auto vfs = tree.vfs();
    const auto lib = Library::open(vfs).value();
    // The id matches no bank in the table; the message pads it to eight hex digits.
    EXPECT_EQ(error_of(lib.bank(vfs, 0x1234)), "not found: bank 0x00001234 in Audio/cats/banks.fat");
    // Numbers start at 1 and this bank has three slots, so 0 and 4 are the nearest values outside
    // it on either side.
    EXPECT_EQ(error_of(lib.bank_sound(vfs, "sfx", 0)), "not found: sound 0 of bank sfx");
    EXPECT_EQ(error_of(lib.bank_sound(vfs, "sfx", 4)), "not found: sound 4 of bank sfx");
    const auto click = lib.bank_sound(vfs, "sfx", 1).value();
    ASSERT_TRUE(click && *click);
    EXPECT_EQ((*click)->frames(), 441u);
    // An empty slot is a success holding no value, unlike a number out of range, which is an
    // error.
    EXPECT_FALSE(lib.bank_sound(vfs, "sfx", 2).value());  // the empty slot
    EXPECT_EQ((*lib.bank_sound(vfs, "SFX", 3).value())->channels, 2u);
    // Only the last part of the name selects the bank, and backslashes separate the parts. Equal
    // pointers show that both names reached the same decoded sound.
    EXPECT_EQ(*lib.bank_sound(vfs, "a\\b\\sfx", 1).value(), *click);  // one decoded bank

    // The stream bank decodes a sound on first use and keeps it.
    const auto crowd = lib.bank_sound(vfs, "sfx\\crowd", 2).value();
    ASSERT_TRUE(crowd);
    EXPECT_EQ((*crowd)->samples, decoded(wd::tone(550, 1102))->samples);
    // Pointer equality, since a second decode would give equal samples in a new object.
    EXPECT_EQ(*lib.bank_sound(vfs, "crowd", 2).value(), *crowd);
    EXPECT_EQ(error_of(lib.bank_sound(vfs, "crowd", 3)), "not found: sound 3 of bank crowd");
}

TEST(Library, BrokenStreamBanks) {
    const zvk_testing::TempDir dir;
    // "short" claims 2 streams in 4 bytes; "wide" claims 0x40000000 in 8,
    // whose 4 + 4N wraps to 4 in 32 bits; "far" points past its end; "tiny"
    // is too short to hold a count, so it holds no streams.
    std::vector<std::uint8_t> data = u32s({2, 0x40000000, 0, 1, 0x1000});
    // Five words make 20 bytes: "short" covers bytes 0 to 3, "wide" 4 to 11, "far" 12 to 19, and
    // "tiny" overlaps the first three.
    dir.write("Audio/banks.dat", data);
    dir.write("Audio/cats/banks.fat",
              zvk_testing::audio::write_fat({{"", {{"short.sdt", 0, 4}, {"wide.sdt", 4, 8}, {"far.sdt", 12, 8}, {"tiny.sdt", 0, 3}}}}));
    const auto vfs = Vfs::open(dir.path()).value();
    const auto lib = Library::open(vfs).value();
    // Two offsets need 4 + 2 * 4 = 12 bytes and the bank has 4, so the error names the offset
    // table and not the sound.
    EXPECT_EQ(error_of(lib.bank_sound(vfs, "short", 1)), "not found: Audio/banks.dat bank at 0x0: offsets");
    EXPECT_EQ(error_of(lib.bank_sound(vfs, "wide", 1)), "not found: Audio/banks.dat bank at 0x4: offsets");
    // Here the offset table fits, and it is the stream's start at 0x1000 that lies outside the 8
    // bytes, so the error names the sound.
    EXPECT_EQ(error_of(lib.bank_sound(vfs, "far", 1)), "not found: sound 1 of bank far");
    EXPECT_EQ(error_of(lib.bank_sound(vfs, "tiny", 1)), "not found: sound 1 of bank tiny");
    // Nothing was cached on failure: the same errors again.
    EXPECT_EQ(error_of(lib.bank_sound(vfs, "short", 1)), "not found: Audio/banks.dat bank at 0x0: offsets");
}

TEST(Library, EventsPickTheirChoice) {
    const Tree tree;
    const auto vfs = tree.vfs();
    const auto lib = Library::open(vfs).value();
    // Events are expected to return these very objects, so the table below compares pointers.
    const Sound sfx1 = *lib.bank_sound(vfs, "sfx", 1).value();
    const Sound sfx3 = *lib.bank_sound(vfs, "sfx", 3).value();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* map;
        std::uint32_t event;
        float r;
        Sound want;
    } cases[] = {
        {"Audio/cats/gui.map", 61, 0.5f, sfx1},
        {"Audio/cats/gui.map", 64, 0.0f, sfx1},
        {"Audio/cats/gui.map", 64, 0.6f, sfx3},
        {"Audio/cats/gui.map", 64, 1.0f, sfx3},   // no bound above 65535: the last choice
        {"Audio/cats/gui.map", 64, 7.0f, sfx3},   // clamped to 1
        {"Audio/cats/gui.map", 64, nan, sfx1},    // NaN counts as 0
        {"Audio/cats/bounds.map", 5, 0.0f, sfx3},  // a bound of 0 is not above 0
        {"Audio/cats/bounds.map", 5, 1.0f, sfx1},
        {"Audio/cats/gui.map", 77, 0.5f, nullptr},  // no choices anywhere
        {"Audio/cats/gui.map", 80, 0.5f, nullptr},  // the empty slot
    };
    // The draw is scaled to 0..65535 and the first choice with a bound above it wins. For event 5,
    // r = 0 gives 0 and picks bound 100, sound 3; r = 1 gives 65535, above which there is no
    // bound, so the last choice, sound 1, is taken.
    for (const auto& c : cases) {
        const auto got = lib.event(vfs, c.map, c.event, c.r);
        ASSERT_TRUE(got) << got.error().text();
        // An event with nothing to play yields an empty optional, turned into null here to match
        // the table's nullptr.
        EXPECT_EQ(got->value_or(nullptr), c.want) << c.map << " " << c.event << " " << c.r;
    }
    // An unknown event is an error, while a known one without choices succeeds with nothing.
    EXPECT_EQ(error_of(lib.event(vfs, "Audio/cats/gui.map", 99, 0)), "not found: event 99 in Audio/cats/gui.map");
    EXPECT_EQ(lib.event(vfs, "audio/cats/crowd.map", 1, 0).value().value()->samples,
              decoded(wd::tone(440, 1102))->samples);
}

TEST(Library, AMapIsReadOncePerNormalisedPath) {
    const Tree tree;
    const auto vfs = tree.vfs();
    const auto lib = Library::open(vfs).value();
    const auto first = lib.category(vfs, "Audio/cats/gui.map").value();
    // A second read would fail now.
    std::filesystem::remove(tree.dir.path() / "Audio/cats/gui.map");
    // Confirms that the removal is visible through this Vfs; otherwise the next lookup would prove
    // nothing about the cache.
    ASSERT_FALSE(vfs.read("Audio/cats/gui.map"));
    // Differs from the first path in case and separators, so it hits the cache only if the key is
    // normalised.
    const auto second = lib.category(vfs, "AUDIO\\Cats\\GUI.MAP");
    ASSERT_TRUE(second) << second.error().text();
    EXPECT_EQ(*second, first);
    EXPECT_EQ(lib.category(vfs, "Audio/cats/other.map").error().kind, zvk_audio::Error::Kind::Vfs);
    tree.dir.write("Audio/cats/bad.map", std::string_view("not a map at all"));
    // Opened after bad.map is written, so the test does not depend on when a Vfs notices new
    // files.
    const auto vfs2 = tree.vfs();
    EXPECT_EQ(error_of(lib.category(vfs2, "Audio/cats/bad.map")), "Audio/cats/bad.map: not a .map file");
}

// `n` threads call `fn` at once; the hook holds each one after its work
// until all `n` have done it, so every caller misses the cache and the
// inserts race.
template <class Fn>
std::vector<const void*> race(Library& lib, std::string_view cache, std::size_t n, Fn fn,
                              std::size_t& workers) {
    // Counts the callers that did the work themselves; one served from the cache never reaches the
    // hook.
    std::atomic<std::size_t> arrived{0};
    lib.set_before_insert([&](std::string_view which) {
        // Fetching a sound may also fill the bank cache on the way, and those inserts must neither
        // count nor wait.
        if (which != cache) return;
        ++arrived;
        // The deadline turns a caller that never arrives into a failed count instead of a hang.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived.load() < n && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    });
    // Sized up front so that each thread writes its own element and no lock is needed.
    std::vector<const void*> got(n);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < n; ++i) threads.emplace_back([&, i] { got[i] = fn(); });
    for (auto& t : threads) t.join();
    // The hook refers to locals of this function, so it is removed before they go, and only after
    // the join, when no thread can still be calling it.
    lib.set_before_insert(nullptr);
    workers = arrived.load();
    return got;
}

TEST(Library, RacingCallersGetTheFirstInsert) {
    const Tree tree;
    const auto vfs = tree.vfs();
    auto lib = Library::open(vfs).value();
    std::size_t workers = 0;
    // A failed call gives null, which the checks below catch. Comparing bare addresses is sound
    // because the cache keeps the winning object alive.
    const auto sounds = race(lib, "sounds", 8, [&]() -> const void* {
        const auto s = lib.bank_sound(vfs, "crowd", 1);
        return s && *s ? s->value().get() : nullptr;
    }, workers);
    EXPECT_EQ(workers, 8u);
    ASSERT_NE(sounds[0], nullptr);
    for (const void* p : sounds) EXPECT_EQ(p, sounds[0]);
    // A later call, with no race, must also find the winner.
    EXPECT_EQ(lib.bank_sound(vfs, "crowd", 1).value()->get(), sounds[0]);

    const auto maps = race(lib, "maps", 2, [&]() -> const void* {
        const auto m = lib.category(vfs, "Audio/cats/crowd.map");
        return m ? m->get() : nullptr;
    }, workers);
    EXPECT_EQ(workers, 2u);
    ASSERT_NE(maps[0], nullptr);
    EXPECT_EQ(maps[1], maps[0]);

    const auto tables = race(lib, "speech_tables", 2, [&]() -> const void* {
        const auto t = lib.speech_fat(vfs, "English");
        return t ? t->get() : nullptr;
    }, workers);
    EXPECT_EQ(workers, 2u);
    ASSERT_NE(tables[0], nullptr);
    EXPECT_EQ(tables[1], tables[0]);
}

TEST(Library, SpeechEntries) {
    const Tree tree;
    const auto vfs = tree.vfs();
    const auto lib = Library::open(vfs).value();
    const auto four = lib.speech(vfs, "English", "four.dat");
    ASSERT_TRUE(four) << four.error().text();
    ASSERT_EQ(four->size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*four)[i]->samples, decoded(tree.speech_streams[i])->samples);
    EXPECT_EQ(lib.speech_sentences(vfs, "English", "FOUR.DAT").value(), (std::vector<std::uint8_t>{'A', 'B', 0, 'C', 'D'}));

    EXPECT_EQ(error_of(lib.speech(vfs, "English", "chal/big.dat")),
              "not found: Audio/English/dat.dat: chal/big.dat: HrIn/HrSz trailer");
    EXPECT_EQ(error_of(lib.speech_sentences(vfs, "English", "wraps.dat")),
              "not found: Audio/English/dat.dat: wraps.dat: HrIn/HrSz trailer");
    EXPECT_EQ(error_of(lib.speech(vfs, "English", "nope.dat")), "not found: nope.dat in Audio/English/fat/dat.fat");
    EXPECT_EQ(lib.speech(vfs, "French", "four.dat").error().kind, zvk_audio::Error::Kind::Vfs);

    // Clips by 256-byte blocks: the last stream's block to far past the end.
    const auto file = lib.speech_file(vfs, "English", "four.dat").value();
    // Finds where the streams start in the part before the tag, to derive a block number for the
    // clip below.
    const auto streams = zvk_formats::audio::stream_run(file.bytes.view(), 0, file.hrin, 256).value();
    const auto last_block = static_cast<std::uint16_t>(streams[3].offset / 256);
    // The end block lies far past the entry, so this also checks that the range is cut to the data
    // available.
    const auto clip = lib.speech_clip(vfs, "English", "four.dat", last_block, 0xFFFF);
    ASSERT_TRUE(clip) << clip.error().text();
    EXPECT_EQ((*clip)->samples, (*four)[3]->samples);
    // An empty range holds no stream; the error gives the start in bytes, 1 * 256 = 0x100.
    EXPECT_EQ(error_of(lib.speech_clip(vfs, "English", "four.dat", 1, 1)),
              "not found: Audio/English/dat.dat: four.dat at 0x100");
}

TEST(Library, StreamAtAnOffset) {
    const auto stream = wd::tone(500, 300);
    // The 64 zero bytes put the stream at a nonzero offset and leave offset 0 with no stream to
    // decode.
    std::vector<std::uint8_t> bytes(64, 0);
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    EXPECT_EQ(zvk_audio::library::stream_at(bytes, 64, "here").value()->samples, decoded(stream)->samples);
    EXPECT_EQ(zvk_audio::library::stream_at(bytes, 0, "here").error().kind, zvk_audio::Error::Kind::Format);
    // The offset is 2 to the power 32, too large for 32 bits and far past the buffer.
    const auto far = zvk_audio::library::stream_at(bytes, 0x100000000u, "there");
    ASSERT_FALSE(far);
    // Checks only that the text starts with the label, leaving the rest of the wording free.
    EXPECT_EQ(far.error().text().rfind("there: ", 0), 0u);
}

}  // namespace
