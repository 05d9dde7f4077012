#include "testing/game_data/game_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "testing/temp_dir.hpp"
#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/tqi.hpp"
#include "zvk_formats/audio.hpp"
#include "zvk_formats/schl.hpp"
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
    const auto textures = texture::TextureIndex::build(*vfs);

    const auto models = vfs->with_extension("fpm");
    ASSERT_GE(models.size(), 3u);
    for (const auto& name : models) {
        auto model = model::load(*vfs, textures, name);
        ASSERT_TRUE(model) << model.error().text();
        EXPECT_FALSE(model->meshes.empty()) << name;
        for (const auto& m : model->materials) {
            ASSERT_TRUE(m.texture) << name << ": " << m.name;
            auto image = texture::load(*vfs, *m.texture);
            EXPECT_TRUE(image) << *m.texture << ": " << image.error().text();
        }
    }
}

TEST(GameData, MoviesParseAndEveryPictureDecodes) {
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    auto vfs = vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    const auto names = vfs->with_extension("tgq");
    ASSERT_EQ(names, (std::vector<std::string>{"movies/intro.tgq", "movies/tools.tgq"}));
    // The front end names its movies the disc's way.
    auto bytes = vfs->read("Movies\\INTRO.tgq");
    ASSERT_TRUE(bytes) << bytes.error().text();
    const auto movie = zvk_formats::tqi::Movie::parse(bytes->buffer, bytes->start, bytes->end);
    ASSERT_TRUE(movie) << movie.error().text();
    EXPECT_EQ(movie->pictures.size(), 25u);
    for (std::size_t i = 0; i < movie->pictures.size(); ++i) {
        const auto frame = movie->frame_and_bits(i);
        ASSERT_TRUE(frame) << i << ": " << frame.error().text();
        EXPECT_EQ(frame->first.width, movie->width);
    }
    // The movie tool's has a sound stream between its pictures.
    bytes = vfs->read("movies/tools.tgq");
    ASSERT_TRUE(bytes) << bytes.error().text();
    const auto tools = zvk_formats::tqi::Movie::parse(bytes->buffer, bytes->start, bytes->end);
    ASSERT_TRUE(tools) << tools.error().text();
    EXPECT_EQ(tools->pictures.size(), 6u);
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
    testing::internal::CaptureStderr();
    const auto fx = zvk_game::fx::Fx::load(*vfs, "sum_fe", "hoopnorm");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fx.ring_tris.empty());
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
    const auto pack = zvk_packs::Pack::open(dir.path() / "packs" / "test.scenery");
    ASSERT_TRUE(pack) << pack.error().text();
    EXPECT_EQ(pack->manifest.id, "test.scenery");
    const auto folder = pack->part("stadiums/england");
    ASSERT_TRUE(folder);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"STADIUM.glb", "a.glb", "b.glb", "stadium.ron"}));
    const auto config = zvk_packs::StadiumConfig::read(*folder);
    ASSERT_TRUE(config) << config.error().text();
    EXPECT_TRUE(config->hoops && config->flags);
    EXPECT_EQ(config->sky_scale, 2.0f);
    EXPECT_EQ(config->far, 5000.0f);
}

TEST(GameData, WritingTwiceReplacesTheFiles) {
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    EXPECT_TRUE(zvk_testing::game_data::write_all(dir.path()));
}

TEST(GameData, AnUnwritableRootIsAnError) {
    zvk_testing::TempDir dir;
    dir.write("file", std::string_view("x"));
    const auto written = zvk_testing::game_data::write_all(dir.path() / "file");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("file"), std::string::npos);
}

// The sound files hang together as the sound library reads them.
TEST(GameData, SoundTablesFindTheirBankAndSpeech) {
    namespace za = zvk_formats::audio;
    zvk_testing::TempDir dir;
    ASSERT_TRUE(zvk_testing::game_data::write_all(dir.path()));
    auto vfs = vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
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
    EXPECT_EQ(table->files[0].name_hash, za::path_hash("sfx.sdt"));
    EXPECT_EQ(table->files[1].name_hash, za::path_hash("crowd.sdt"));
    EXPECT_EQ(table->files[2].name_hash, za::path_hash("match.sdt"));
    const auto data = read("Audio/banks.dat");
    const auto bank = zvk_formats::ovra_audio::decode_bnk(
        std::span(data).subspan(table->files[0].offset, table->files[0].size));
    ASSERT_TRUE(bank) << bank.error().text();
    ASSERT_EQ(bank->size(), 3u);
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
        double sum = 0;
        int peak = 0;
        for (const std::int16_t v : pcm.samples) {
            sum += static_cast<double>(v) * static_cast<double>(v);
            peak = std::max(peak, std::abs(int{v}));
        }
        EXPECT_GT(std::sqrt(sum / static_cast<double>(pcm.samples.size())), 0.02 * 32768) << k;
        EXPECT_LT(peak, 32767) << k;
    }
    for (const char* map : {"Audio/Stadium/england/crowd.map", "Audio/Stadium/england/stadium.map",
                            "Audio/cats/lobbet.map", "Audio/cats/rammet.map", "Audio/cats/chaser.map"})
        EXPECT_TRUE(vfs->exists(map)) << map;

    const auto speech = za::Fat::parse(read("Audio/English/fat/dat.fat"));
    ASSERT_TRUE(speech) << speech.error().text();
    const auto rec = speech->lookup("chal/cs.DAT");
    ASSERT_TRUE(rec);
    const auto entry = read("Audio/English/dat.dat");
    ASSERT_EQ(rec->size, entry.size());
    const std::size_t h = entry.size() - 12;
    ASSERT_EQ(std::string(entry.begin() + static_cast<std::ptrdiff_t>(h), entry.begin() + static_cast<std::ptrdiff_t>(h) + 4), "HrIn");
    const auto streams = za::stream_run(entry, 0, h, 256);
    ASSERT_TRUE(streams) << streams.error().text();
    ASSERT_EQ(streams->size(), 2u);
    EXPECT_EQ((*streams)[0].codec, "vocelle");
    EXPECT_EQ((*streams)[1].codec, "ovra-xa");
    for (const auto& s : *streams) {
        const auto pcm = zvk_formats::ovra_audio::decode_schl(std::span(entry).subspan(s.offset, s.length));
        EXPECT_TRUE(pcm) << pcm.error().text();
    }
}

}  // namespace
