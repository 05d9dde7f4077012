/*
 * Writes the synthetic game folder and reads it back through the loaders the game itself uses, so
 * a missing, misnamed or malformed file shows as a failed test. Most tests take the same path:
 * write_all into a TempDir of their own, open it as a Vfs, then load one kind of resource and
 * check counts, names or sampled values. The tests of the writer first clear the cache variable,
 * so that write_all runs the writers, and one of them compares whole folders byte by byte. The
 * variable belongs to the process, so once cleared it stays cleared for tests that run later in
 * it.
 */
#include "testing/game_data/game_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/temp_dir.hpp"
#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/tqi.hpp"
#include "zvk_formats/audio.hpp"
#include "zvk_formats/schl.hpp"
#include "zvk_formats/speech.hpp"
#include "zvk_audio/library.hpp"
#include "zvk_game/audio/audio.hpp"
#include "zvk_game/commentary/engine.hpp"
#include "testing/commentary_host.hpp"
#include "zvk_game/fx/fx.hpp"
#include "zvk_packs/pack.hpp"
#include "zvk_packs/stadium_config.hpp"

namespace {

using namespace zvk_assets;

// The folder must hang together the way the game reads it: every model
// loads, every material finds its bank, every bank decodes.
TEST(GameData, ModelsFindAndDecodeTheirTextures) {
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    auto vfs = vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    // Built once from the whole folder; each model below resolves its materials against this one
    // index.
    const auto textures = texture::TextureIndex::build(*vfs);

    const auto models = vfs->with_extension("fpm");
    // A lower bound, so that the loop cannot pass by finding no models, while new ones may be
    // added freely.
    ASSERT_GE(models.size(), 3u);
    for (const auto& name : models) {
        auto model = model::load(*vfs, textures, name);
        ASSERT_TRUE(model) << model.error().text();
        EXPECT_FALSE(model->meshes.empty()) << name;
        for (const auto& m : model->materials) {
            // ASSERT rather than EXPECT, as the next line dereferences the texture.
            ASSERT_TRUE(m.texture) << name << ": " << m.name;
            auto image = texture::load(*vfs, *m.texture);
            // The streamed message is evaluated only when the check fails, so error() is not
            // called on an image that loaded.
            EXPECT_TRUE(image) << *m.texture << ": " << image.error().text();
        }
    }
}

// Each team's crest, which its flags and badges show, and every picture the
// match HUD draws are drawn art of many colours, not flat squares.
TEST(GameData, CrestsAndHudPicturesAreDrawn) {
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    auto vfs = vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    // Two pictures for each of two teams and sixteen of the HUD, twenty paths in all.
    std::vector<std::string> paths;
    for (const char* team : {"England", "France"}) {
        paths.push_back(std::string("teams/") + team + "/flags/Crest.fsh");
        paths.push_back(std::string("teams/") + team + "/ZVK_GUI_WhisketBar.fsh");
    }
    for (const char* name :
         {"topbar", "topbar_white_alpha", "ZVK_GUI_WhisketLeft", "ZVK_GUI_WhisketRight", "whisket_glow",
          "dodge_button_active", "rammet_button_active", "specialmove_button_active", "STO_buttons_empty",
          "seeker_power_indicator", "seeker_power_bar_green", "seeker_power_bar_red", "Challenge_button_green",
          "Challenge_button_yellow", "Challenge_button_red", "Challenge_button_empty"})
        paths.push_back(std::string("root/HUD/") + name + ".fsh");
    for (const std::string& path : paths) {
        const auto picture = texture::load(*vfs, path);
        ASSERT_TRUE(picture) << path << ": " << picture.error().text();
        // front() below needs at least one level.
        ASSERT_FALSE(picture->levels.empty());
        // Distinct colours of the largest level, packed as 0xRRGGBB: (230, 190, 60) becomes
        // 0xE6BE3C. Alpha is left out, so a flat square that merely fades does not count as many
        // colours.
        std::set<std::uint32_t> colours;
        const auto& top = picture->levels.front();
        // Four bytes a pixel. Adding 3 to i, rather than taking it from the size, keeps the
        // unsigned bound from wrapping when the level is empty.
        for (std::size_t i = 0; i + 3 < top.size(); i += 4)
            colours.insert(std::uint32_t{top[i]} << 16 | std::uint32_t{top[i + 1]} << 8 | top[i + 2]);
        EXPECT_GT(colours.size(), 20u) << path;
    }
}

// Reads the three movies in turn through one variable, bytes. Each movie is finished with before
// the next is read into it; keep that order when adding checks.
TEST(GameData, MoviesParseAndEveryPictureDecodes) {
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    auto vfs = vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    const auto names = vfs->with_extension("tgq");
    // The exact list, in the order the Vfs gives it, so a movie added to the folder must be added
    // here too.
    ASSERT_EQ(names, (std::vector<std::string>{"movies/cup.tgq", "movies/intro.tgq", "movies/tools.tgq"}));
    // The front end names its movies the disc's way.
    auto bytes = vfs->read("Movies\\INTRO.tgq");
    ASSERT_TRUE(bytes) << bytes.error().text();
    const auto movie = zvk_formats::tqi::Movie::parse(bytes->buffer, bytes->start, bytes->end);
    ASSERT_TRUE(movie) << movie.error().text();
    EXPECT_EQ(movie->pictures.size(), 25u);
    // Every picture is decoded, not just the first, so damage late in the file is found as well.
    for (std::size_t i = 0; i < movie->pictures.size(); ++i) {
        const auto frame = movie->frame_and_bits(i);
        ASSERT_TRUE(frame) << i << ": " << frame.error().text();
        EXPECT_EQ(frame->first.width, movie->width);
    }
    // The exhibition's cup movie: ten seconds of a gold cup rising before
    // the crest's dark shield, not yet there in the first picture.
    bytes = vfs->read("movies/cup.tgq");
    ASSERT_TRUE(bytes) << bytes.error().text();
    const auto cup = zvk_formats::tqi::Movie::parse(bytes->buffer, bytes->start, bytes->end);
    ASSERT_TRUE(cup) << cup.error().text();
    // Ten seconds at 25 pictures a second. The count is asserted because picture 249 is asked for
    // below.
    ASSERT_EQ(cup->pictures.size(), 250u);
    // The colour at the middle of the width and 45 hundredths of the way down, where the risen cup
    // is expected.
    const auto centre = [&](std::size_t index) {
        const auto frame = cup->frame_and_bits(index);
        EXPECT_TRUE(frame) << index << ": " << frame.error().text();
        const auto rgba = frame->first.to_rgba();
        // Multiplying before dividing matters, as 45 / 100 alone is 0 in integers. A picture of
        // 320 by 240 gives row 108, pixel 108 * 320 + 160 = 34720 and byte 138880.
        const std::size_t at = (frame->first.height * 45 / 100 * frame->first.width + frame->first.width / 2) * 4;
        return std::array<int, 3>{rgba[at], rgba[at + 1], rgba[at + 2]};
    };
    // The first picture and the last, 249 being the end of 250.
    const auto before = centre(0), after = centre(249);
    // Channels are compared with each other by a margin instead of with exact colours, so small
    // shifts from encoding or repainting pass. More blue than red means the shield; strong red
    // well above blue means gold.
    EXPECT_GT(before[2], before[0] + 20) << "the shield";
    EXPECT_GT(after[0], 150) << "the cup";
    EXPECT_GT(after[0], after[2] + 60) << "the cup";
    // The movie tool's has a sound stream between its pictures.
    bytes = vfs->read("movies/tools.tgq");
    ASSERT_TRUE(bytes) << bytes.error().text();
    const auto tools = zvk_formats::tqi::Movie::parse(bytes->buffer, bytes->start, bytes->end);
    ASSERT_TRUE(tools) << tools.error().text();
    // The sound between the pictures must not be counted as pictures.
    EXPECT_EQ(tools->pictures.size(), 6u);
    // The decoder gets the whole file, pictures included, and has to pick the sound blocks out of
    // it.
    const auto sound = zvk_formats::ovra_audio::decode_schl(*bytes);
    ASSERT_TRUE(sound) << sound.error().text();
    EXPECT_EQ(sound->channels, 2u);
    EXPECT_EQ(sound->frames(), 5512u);
}

// The match effects find their groups, blocks and the hoops' ring model.
TEST(GameData, EffectsLoadWithTheirRing) {
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    auto vfs = vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    // Fx::load gives back an object and not a result with an error, so the test watches what is
    // printed: any line at all on stderr fails it.
    testing::internal::CaptureStderr();
    const auto fx = zvk_game::fx::Fx::load(*vfs, "sum_fe", "hoopnorm");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fx.ring_tris.empty());
    // Both must be set, the ring's material and the first of the ball's.
    EXPECT_TRUE(fx.ring_material && fx.ball_materials[0]);
    EXPECT_EQ(fx.geoms.size(), 2u);
    EXPECT_EQ(fx.trails.size(), 1u);
    EXPECT_EQ(fx.descriptors.size(), 1u);
}

// The test pack opens as a pack, and its stadium folder holds the
// configuration and three glTF models.
TEST(GameData, TheTestPackHoldsAStadiumFolder) {
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    // Opened straight from the disk by its path, without a Vfs.
    const auto pack = zvk_packs::Pack::open(dir.path() / "packs" / "test.scenery");
    ASSERT_TRUE(pack) << pack.error().text();
    EXPECT_EQ(pack->manifest.id, "test.scenery");
    const auto folder = pack->part("stadiums/england");
    ASSERT_TRUE(folder);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    // Capitals sort before small letters, which puts STADIUM.glb ahead of a.glb.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"STADIUM.glb", "a.glb", "b.glb", "stadium.ron"}));
    const auto config = zvk_packs::StadiumConfig::read(*folder);
    ASSERT_TRUE(config) << config.error().text();
    EXPECT_TRUE(config->hoops && config->flags);
    // Both numbers are exact in a float, so plain equality is enough.
    EXPECT_EQ(config->sky_scale, 2.0f);
    EXPECT_EQ(config->far, 5000.0f);
}

// These two are of the writer itself, not of the test run's copy of its folder.
TEST(GameData, WritingTwiceReplacesTheFiles) {
    ::unsetenv(zvk_testing::game_data::cache_variable);
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    // The second run meets every file of the first and has to overwrite them without an error.
    EXPECT_TRUE(zvk_testing::game_data::write_all(dir.path()));
}

// The root is an existing regular file, so no folder can be made there whatever rights the user
// has; a folder without write permission would not stop a superuser.
TEST(GameData, AnUnwritableRootIsAnError) {
    ::unsetenv(zvk_testing::game_data::cache_variable);
    zvk_testing::TempDir dir;
    dir.write("file", std::string_view("x"));
    const auto written = zvk_testing::game_data::write_all(dir.path() / "file");
    ASSERT_FALSE(written);
    // The header promises that errors name the file, so the path has to appear in the text.
    EXPECT_NE(written.error().find("file"), std::string::npos);
}

// Every regular file under `root`, by its relative name, with its bytes.
std::map<std::string, std::string> files_under(const std::filesystem::path& root) {
    // A map is ordered by name, so two folders compare equal however the disk lists them, and a
    // failed comparison can show the names that differ.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Folders are passed over, so an empty one goes unnoticed in a comparison.
        if (entry.is_regular_file()) {
            // The relative name drops the temporary root, which differs between the two folders
            // compared; the generic form uses forward slashes on every platform.
            files[std::filesystem::relative(entry.path(), root).generic_string()] = zvk_testing::text_of(entry.path());
        }
    }
    return files;
}

// The test programs copy one written folder instead of each writing it:
// the copy must be the very folder the writer makes, and a cache left by
// an earlier run must not leak into it.
TEST(GameData, TheCachedCopyIsTheWrittenFolder) {
    namespace gd = zvk_testing::game_data;
    ::unsetenv(gd::cache_variable);
    // The reference copy, made by the writers themselves while the variable is unset.
    zvk_testing::TempDir fresh;
    ASSERT_TRUE(gd::write_all(fresh.path()));

    zvk_testing::TempDir cache;
    // Lies where write_cache puts its result, so it survives only if the old folder is not fully
    // removed.
    cache.write("data/stale.txt", std::string_view("from an earlier run"));
    const auto cached = gd::write_cache(cache.path());
    ASSERT_TRUE(cached) << cached.error();
    // The working folder has been renamed to data and must not remain beside it.
    EXPECT_FALSE(std::filesystem::exists(cache.path() / "data.partial"));
    // Equality proves two things: stale.txt is gone, and two runs of the writers give the same
    // bytes. A writer that put a time or a random value in its file would fail here.
    EXPECT_EQ(files_under(cache.path() / "data"), files_under(fresh.path()));

    // A file only the cache holds shows that the copy came from it.
    cache.write("data/only_cached.txt", std::string_view("cached"));
    // What the copy should hold: the written folder and the one file planted in the cache.
    auto expected = files_under(fresh.path());
    expected["only_cached.txt"] = "cached";
    ::setenv(gd::cache_variable, cache.path().c_str(), 1);
    zvk_testing::TempDir copy;
    // Sits beside the target, not in it, to show that copying leaves its surroundings alone.
    copy.write("mine.txt", std::string_view("kept"));
    // The nested folder does not exist yet, so write_all has to create it before copying.
    const auto copied = gd::write_all(copy.path() / "nested");
    copy.write("file", std::string_view("x"));
    // The same error case as in the test above, this time on the copying path.
    const auto onto_file = gd::write_all(copy.path() / "file");
    ::unsetenv(gd::cache_variable);

    // The results are checked only after the variable is cleared, because a failed ASSERT leaves
    // the test at once and would leave the variable set for later tests.
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(files_under(copy.path() / "nested"), expected);
    EXPECT_EQ(zvk_testing::text_of(copy.path() / "mine.txt"), "kept");
    ASSERT_FALSE(onto_file);
    EXPECT_NE(onto_file.error().find("file"), std::string::npos);
}

// The sound files hang together as the sound library reads them.
TEST(GameData, SoundTablesFindTheirBankAndSpeech) {
    namespace za = zvk_formats::audio;
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    auto vfs = vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    // Gives a file's bytes as a vector of their own, or an empty vector with a recorded failure.
    // EXPECT is used because ASSERT returns without a value and cannot stand in a lambda that
    // returns one.
    const auto read = [&](const char* name) {
        auto bytes = vfs->read(name);
        EXPECT_TRUE(bytes) << name;
        if (!bytes) return std::vector<std::uint8_t>{};
        const auto v = bytes->view();
        return std::vector<std::uint8_t>(v.begin(), v.end());
    };
    const auto table = za::Fat::parse(read("Audio/cats/banks.fat"));
    ASSERT_TRUE(table) << table.error().text();
    ASSERT_EQ(table->files.size(), 3u);
    // The table keeps hashes of the names, not the names, so each entry is checked by hashing the
    // expected name. The order matters too, as the banks are taken by index below.
    EXPECT_EQ(table->files[0].name_hash, za::path_hash("sfx.sdt"));
    EXPECT_EQ(table->files[1].name_hash, za::path_hash("crowd.sdt"));
    EXPECT_EQ(table->files[2].name_hash, za::path_hash("match.sdt"));
    const auto data = read("Audio/banks.dat");
    // The table's offsets count from the start of banks.dat, so a bank is the slice of that file
    // given by its entry's offset and size.
    const auto bank = zvk_formats::ovra_audio::decode_bnk(
        std::span(data).subspan(table->files[0].offset, table->files[0].size));
    ASSERT_TRUE(bank) << bank.error().text();
    ASSERT_EQ(bank->size(), 3u);
    // The middle slot is empty on purpose: it has to stay as a gap, so that the third sound keeps
    // index 2 and does not move down to 1.
    EXPECT_TRUE((*bank)[0] && !(*bank)[1] && (*bank)[2]);

    // The match's own sounds: every one heard and none clipped.
    const auto match = zvk_formats::ovra_audio::decode_bnk(
        std::span(data).subspan(table->files[2].offset, table->files[2].size));
    ASSERT_TRUE(match) << match.error().text();
    ASSERT_EQ(match->size(), 12u);
    for (std::size_t k = 0; k < match->size(); ++k) {
        ASSERT_TRUE((*match)[k]) << k;
        const auto& pcm = *(*match)[k];
        ASSERT_FALSE(pcm.samples.empty()) << k;
        // Loudness is the root of the mean square. The sum is a double because one square can
        // reach 2 to the power 30, and a few of those would overflow an int.
        double sum = 0;
        int peak = 0;
        for (const std::int16_t v : pcm.samples) {
            sum += static_cast<double>(v) * static_cast<double>(v);
            // Widened to int first, so that -32768 gives 32768, which a 16-bit value cannot hold.
            peak = std::max(peak, std::abs(int{v}));
        }
        // The floor is 0.02 * 32768, about 655: a steady level of 1000 passes and one of 500
        // fails. The peak has to stay below 32767, the largest sample value, so a sound that
        // touches full scale counts as clipped.
        EXPECT_GT(std::sqrt(sum / static_cast<double>(pcm.samples.size())), 0.02 * 32768) << k;
        EXPECT_LT(peak, 32767) << k;
    }
    // Only the presence of these maps is checked; they are not parsed here.
    for (const char* map : {"Audio/Stadium/england/crowd.map", "Audio/Stadium/england/stadium.map",
                            "Audio/cats/lobbet.map", "Audio/cats/rammet.map", "Audio/cats/chaser.map"})
        EXPECT_TRUE(vfs->exists(map)) << map;

    const auto speech = za::Fat::parse(read("Audio/English/fat/dat.fat"));
    ASSERT_TRUE(speech) << speech.error().text();
    const auto rec = speech->lookup("chal/cs.DAT");
    ASSERT_TRUE(rec);
    const auto dat = read("Audio/English/dat.dat");
    // Added in 64 bits, as the sum of two 32-bit values could wrap and pass. The iterators below
    // rely on this bound.
    ASSERT_LE(std::uint64_t{rec->offset} + rec->size, dat.size());
    const std::vector<std::uint8_t> entry(dat.begin() + rec->offset, dat.begin() + rec->offset + rec->size);
    // The trailer ends in the sentence block's size, big-endian.
    ASSERT_GE(entry.size(), 12u);
    // Builds the number from the last four bytes, highest first: 00 00 01 2C gives 300.
    std::size_t sentences = 0;
    for (std::size_t k = entry.size() - 4; k < entry.size(); ++k) sentences = sentences << 8 | entry[k];
    // Guards the subtraction below, which is unsigned and would wrap if the stated size were
    // larger than the entry.
    ASSERT_GE(entry.size(), 12u + sentences);
    // Where the streams end and the sentence part begins. Besides the sentences that part takes 12
    // bytes, so an entry of 5000 bytes with 300 of sentences has it at 4688.
    const std::size_t h = entry.size() - 12 - sentences;
    ASSERT_EQ(std::string(entry.begin() + static_cast<std::ptrdiff_t>(h), entry.begin() + static_cast<std::ptrdiff_t>(h) + 4), "HrIn");
    // Only the bytes before the HrIn mark are walked as streams.
    const auto streams = za::stream_run(entry, 0, h, 256);
    ASSERT_TRUE(streams) << streams.error().text();
    ASSERT_EQ(streams->size(), 2u);
    // The entry holds one stream of each codec, and both must decode through the same call below.
    EXPECT_EQ((*streams)[0].codec, "vocelle");
    EXPECT_EQ((*streams)[1].codec, "ovra-xa");
    for (const auto& s : *streams) {
        // Stream offsets count from the start of the entry, as the run was walked from 0.
        const auto pcm = zvk_formats::ovra_audio::decode_schl(std::span(entry).subspan(s.offset, s.length));
        EXPECT_TRUE(pcm) << pcm.error().text();
    }
}

// The speech banks load as the commentary loads them, every clip is speech
// the library fetches, and every event of the two event files can speak.
TEST(GameData, SpeechBanksSpeakEveryEvent) {
    namespace zs = zvk_formats::speech;
    namespace zc = zvk_game::commentary;
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    auto vfs = vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    auto library = zvk_audio::library::Library::open(*vfs);
    ASSERT_TRUE(library) << library.error().text();
    // Reads and parses one event file. On failure it records the error and gives an empty list,
    // which the caller's ASSERT_FALSE then stops on.
    const auto events_of = [&](const char* path) {
        const auto bytes = vfs->read(path);
        EXPECT_TRUE(bytes) << path;
        if (!bytes) return std::vector<zs::Event>{};
        const auto v = bytes->view();
        auto file = zs::parse_evt(std::vector<std::uint8_t>(v.begin(), v.end()));
        EXPECT_TRUE(file) << path << ": " << file.error().text();
        return file ? file->events : std::vector<zs::Event>{};
    };
    // Loads every bank in one code's folder, checking each header against the speech data on the
    // way. A bank that fails is skipped with a recorded failure, so the other banks are still
    // checked, and the caller's count comes up short.
    const auto banks_of = [&](const std::string& code) -> std::vector<zc::Loaded> {
        std::vector<zc::Loaded> out;
        const std::string folder = "Audio/English/hdr/" + code;
        for (const auto& name : vfs->list_dir(folder)) {
            const auto bytes = vfs->read(name);
            EXPECT_TRUE(bytes) << name;
            if (!bytes) continue;
            const auto v = bytes->view();
            const std::vector<std::uint8_t> copy(v.begin(), v.end());
            const auto hdr = zvk_formats::audio::read_hdr(copy);
            EXPECT_TRUE(hdr) << name;
            if (!hdr) continue;
            // The header names its data file by a full path, while the library wants the part
            // after this prefix: audio\english\dat\chal\cs.DAT would leave chal\cs.DAT. Only a
            // copy is lower-cased for the comparison, so the name passed on keeps its case.
            const std::string prefix = "audio\\english\\dat\\";
            std::string lower = hdr->path;
            // Taking an unsigned char matters, as tolower is undefined for negative values.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_EQ(lower.substr(0, prefix.size()), prefix) << name;
            const auto bank = zs::parse_bank(hdr->payload);
            EXPECT_TRUE(bank) << name << ": " << bank.error().text();
            if (!bank) continue;
            const std::string data = hdr->path.substr(prefix.size());
            // The same sentences are stored twice, in the header file and with the speech data,
            // and the two must agree byte for byte.
            EXPECT_EQ(library->speech_sentences(*vfs, "English", data).value(),
                      std::vector<std::uint8_t>(hdr->payload.begin(), hdr->payload.end()));
            for (std::size_t c = 0; c < bank->clips.size(); ++c) {
                // Clips store only where they start, so each ends where the next begins and the
                // last at the bank's end. Starts of 0, 40 and 100 with an end of 130 give 0 to 40,
                // 40 to 100 and 100 to 130.
                const std::uint16_t end = c + 1 < bank->clips.size() ? bank->clips[c + 1].offset : bank->end;
                const auto clip = library->speech_clip(*vfs, "English", data, bank->clips[c].offset, end);
                EXPECT_TRUE(clip) << name << " " << c << ": " << clip.error().text();
                if (!clip) continue;
                // A spoken word or phrase: a fifth of a second to a few
                // seconds, and not silent.
                const auto& pcm = **clip;
                EXPECT_EQ(pcm.rate, 22050u);
                // At 22050 samples a second the limits are 4410 and 88200 samples, a fifth of a
                // second and four seconds.
                EXPECT_GT(pcm.samples.size(), 22050u / 5) << name << " " << c;
                EXPECT_LT(pcm.samples.size(), 22050u * 4) << name << " " << c;
                int peak = 0;
                for (const auto s : pcm.samples) peak = std::max(peak, std::abs(int{s}));
                EXPECT_GT(peak, 1000) << name << " " << c;
            }
            out.push_back(zc::Loaded::create(*bank, data, name));
        }
        return out;
    };
    // An event file, the bank folders that each have to voice all of it alone, and the number of
    // banks expected in each of those folders.
    struct Speaker {
        const char* events;
        std::vector<std::string> codes;
        std::size_t banks;
    };
    for (const Speaker& speaker : {Speaker{"Audio/SpchCmn/Game/Events.evt", {"ZQ", "XQ"}, 5},
                                   Speaker{"Audio/SpchCmn/FE/Events.evt", {"Chal"}, 2}}) {
        const auto events = events_of(speaker.events);
        ASSERT_FALSE(events.empty()) << speaker.events;
        for (const auto& code : speaker.codes) {
            auto banks = banks_of(code);
            ASSERT_EQ(banks.size(), speaker.banks) << code;
            // Every value 6: England's code, and the bits of two of its
            // chasers. Each event has a variant that speaks.
            const std::vector<std::uint32_t> values(8, 6);
            for (const auto& event : events) {
                // A new engine and host for each event, so that nothing said or remembered for one
                // can silence or help the next.
                auto engine = zc::Engine::create(events, banks, 1);
                zvk_testing::commentary::TestHost host;
                // Speech may come from the post itself or from the following call to next, so
                // either counts; next is not asked once the post has given something. The event
                // fails only when all fifty tries stay silent.
                bool spoke = false;
                // Posts that lose their chance roll are tried again.
                for (int tries = 0; tries < 50 && !spoke; ++tries)
                    spoke = engine.post(event.id, host, values).has_value() || engine.next(host).has_value();
                EXPECT_TRUE(spoke) << code << ": " << event.name;
            }
        }
    }
}

// The director finds the mix and reads it without a word: the speech on
// top, the music and the crowd's looping bed under it, nothing above 1.
TEST(GameData, TheAudioDirectorReadsABalancedMix) {
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    auto vfs = vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    testing::internal::CaptureStderr();
    const auto director = zvk_game::audio::Audio::with(*vfs, zvk_audio::output::Output::offline(48000));
    const std::string err = testing::internal::GetCapturedStderr();
    // Only a complaint about the mix file matters here; other messages on stderr are let through,
    // unlike in the effects test.
    EXPECT_EQ(err.find("mix.cli"), std::string::npos) << err;
    const auto& mix = director.faders();
    for (const char* name : {"Music", "INT", "Speech", "Crowd", "CrowdLow", "SFX", "Chaser", "Seeker", "GUI"})
        EXPECT_TRUE(mix.contains(name)) << name;
    for (const auto& [name, gain] : mix) {
        EXPECT_GT(gain, 0.0f) << name;
        // Speech is itself in the mix and is compared with itself, hence not a strict comparison.
        EXPECT_LE(gain, zvk_game::audio::fader(mix, "Speech")) << name;
    }
    // The two gains are multiplied, so neither alone decides: 0.8 and 0.9 give 0.72 and pass,
    // while 0.9 twice gives 0.81 and fails.
    EXPECT_LT(zvk_game::audio::fader(mix, "Music") * zvk_game::audio::fader(mix, "INT"), 0.75f);
    // The looping bed has to stay below the goal cheer, or the cheer would not stand out from it.
    EXPECT_LT(zvk_game::audio::fader_gain(mix, "CrowdLow", "Crowd"), zvk_game::audio::fader_gain(mix, "cGoalCheer", "Crowd"));
}

}  // namespace
