// The synthetic game's front-end packs as the game reads them: through the
// pack stack of "fe-packs.ron", the disc assets and the layout store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "testing/game_data/game_data.hpp"
#include "testing/mp4_fixture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_frontend/disc/fonts.hpp"
#include "zvk_frontend/layouts/store.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_text/font_list.hpp"
#include "zvk_video/find.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_formats::flow::name_hash;

// The written folder, its file system and the stack of "fe-packs.ron".
struct Data {
    // Declared first and so destroyed last: the file system and the stack opened on this folder
    // are gone before the folder object is.
    zvk_testing::TempDir dir;
    // Empty until make() has written the game, since the file system can be opened only on a
    // folder that already has its files.
    std::optional<zvk_assets::vfs::Vfs> files;
    std::optional<zvk_packs::Stack> packs;

    // Writes the whole game into a fresh folder, then opens it. The ASSERT macros need a void
    // function, so a failure here is recorded with ADD_FAILURE and told to the caller by a null
    // pointer; each test therefore starts with ASSERT_TRUE(d). The object lives on the heap, so
    // references handed out by vfs() and stack() stay good while the pointer is held.
    static std::unique_ptr<Data> make() {
        auto d = std::make_unique<Data>();
        if (auto written = zvk_testing::game_data::write_all(d->root()); !written) {
            ADD_FAILURE() << written.error();
            return nullptr;
        }
        auto vfs = zvk_assets::vfs::Vfs::open(d->root());
        auto profile = zvk_packs::Profile::read(d->root() / "fe-packs.ron");
        // Both results are checked before either is moved from, as the lines below dereference
        // them without another test.
        if (!vfs || !profile) {
            ADD_FAILURE() << "the folder or its profile does not open";
            return nullptr;
        }
        d->files.emplace(std::move(*vfs));
        d->packs = zvk_packs::Stack::from_profile(std::move(*profile), d->root() / "fe-packs.ron");
        return d;
    }
    fs::path root() const { return dir.path(); }
    // Dereferences the optional unchecked, as stack() does: valid on an object that make()
    // returned, not on one built directly.
    const zvk_assets::vfs::Vfs& vfs() const { return *files; }
    const zvk_packs::Stack& stack() const { return *packs; }
};

// The ids keep the stack's own order, so comparing the result checks which pack lies above which
// and not just that both are present.
std::vector<std::string> ids(const zvk_packs::Stack& stack) {
    std::vector<std::string> out;
    for (const auto& p : stack.packs) out.push_back(p.manifest.id);
    return out;
}

// Follows the profile down to the files it leads to: first the folders and lists the stack
// reports, then the textures and fonts read through those lists. The paths are compared whole, so
// a list taken from the wrong pack fails even if its contents would do.
TEST(FePacks, TheProfileStacksBothPacksWithTheirListsAndScreens) {
    const auto d = Data::make();
    ASSERT_TRUE(d);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list. The check of problems() below relies on the same.
    EXPECT_TRUE(d->stack().findings.empty()) << d->stack().findings.front();
    EXPECT_EQ(ids(d->stack()), (std::vector<std::string>{"test.frontend", "test.screens"}));
    const fs::path packs = d->root() / "packs";
    EXPECT_EQ(d->stack().texture_lists(), (std::vector<fs::path>{packs / "test.frontend/textures/textures.txt"}));
    EXPECT_EQ(d->stack().font_lists(), (std::vector<fs::path>{packs / "test.frontend/fonts.txt"}));
    // The screens folders come in the opposite order to the ids above: "test.screens", second in
    // the stack, is first here. Code that takes the first match depends on this order.
    EXPECT_EQ(d->stack().screens_dirs(),
              (std::vector<fs::path>{packs / "test.screens/screens", packs / "test.frontend/screens"}));

    const auto lists = d->stack().texture_lists();
    const auto remastered = zvk_assets::remaster::Remastered::read_layers(lists);
    ASSERT_TRUE(remastered) << remastered.error().text();
    EXPECT_EQ(remastered->textures().size(), 4u);
    EXPECT_TRUE(remastered->problems(d->vfs()).empty()) << remastered->problems(d->vfs()).front();

    // Both faces of the font list are there to be loaded.
    const auto fonts = zvk_text::FontList::read_layered(d->stack().font_lists());
    ASSERT_TRUE(fonts) << fonts.error().text();
    for (const char* family : {"title", "menu"}) {
        // An assertion rather than an expectation, because at() on the next line would throw for a
        // family that is missing.
        ASSERT_TRUE(fonts->faces.contains(family)) << family;
        EXPECT_TRUE(fs::is_regular_file(fonts->faces.at(family).regular)) << fonts->faces.at(family).regular;
    }
}

// The replacements as the disc assets show them: same proportions, other
// proportions, and a broken file that leaves the disc's picture.
TEST(FePacks, TheTitlesReplacementsReachTheDiscAssets) {
    // Each case asks the disc assets for a texture by its disc name and checks three things: the
    // size reported, the proportions shown and the line written to stderr.
    const auto d = Data::make();
    ASSERT_TRUE(d);
    // Not const, so that the set can be moved into the disc assets below.
    auto remastered = zvk_assets::remaster::Remastered::read_layers(d->stack().texture_lists());
    ASSERT_TRUE(remastered);
    const fs::path textures = d->root() / "packs/test.frontend/textures";
    auto disc = zvk_frontend::disc::Disc::create(d->vfs(), {}, {}, std::move(*remastered), nullptr);
    // An empty `line` marks the case whose replacement can't be used. `aspect` is then empty too,
    // and `old` holds the disc picture's own size in either case.
    struct Case {
        const char* name;
        std::string line;
        std::optional<float> aspect;
        std::pair<std::uint16_t, std::uint16_t> old;
    };
    // The aspect is the replacement's width over its height: 256 / 192 is about 1.333 and 160 /
    // 128 is 1.25, while the disc's pictures, 64x64 and 32x32, are square. That is why both lines
    // end in "other proportions".
    const Case cases[] = {
        {"frontend/title/backdrop.fsh",
         "frontend/title/backdrop.fsh: remastered " + (textures / "backdrop.png").string() + " (256x192 for 64x64, other proportions)\n",
         256.0f / 192.0f, {64, 64}},
        {"frontend/title/crest_fr.fsh",
         "frontend/title/crest_fr.fsh: remastered " + (textures / "crest_fr.png").string() +
             " (160x128 for 32x32, other proportions)\n",
         1.25f, {32, 32}},
        {"frontend/title/crest_us.fsh", "", std::nullopt, {32, 32}},
    };
    for (const Case& c : cases) {
        // The capture spans texture_at alone, so the message has to come from that call. It is
        // fetched before the first assertion: a return with the capture still open would break the
        // next test that starts one, as gtest allows one at a time.
        testing::internal::CaptureStderr();
        const auto size = disc.texture_at(c.name);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(size) << c.name;
        // The size stays the disc picture's even where a replacement is drawn: the backdrop still
        // answers 64x64, not 256x192. The new proportions are told by `aspect` alone.
        EXPECT_EQ(*size, c.old) << c.name;
        const auto* shown = disc.shown(c.name);
        ASSERT_TRUE(shown) << c.name;
        EXPECT_EQ(shown->aspect, c.aspect) << c.name;
        if (c.line.empty()) {
            // Just the end of the message is compared, which leaves the wording of the reason
            // before it free to change.
            EXPECT_TRUE(err.ends_with(": the disc's texture is drawn\n")) << err;
            EXPECT_FALSE(shown->full_chain);
        } else {
            EXPECT_EQ(err, c.line);
        }
    }
}

// Builds the store from the default folder, puts the stack's other screens folder with it, and
// checks the merged result twice: as data in the layers, then as pictures that the disc assets
// give for the images and crops named there.
TEST(FePacks, TheLayoutStoreMergesTheTwoScreensFolders) {
    const auto d = Data::make();
    ASSERT_TRUE(d);
    zvk_testing::ScopedEnv env;
    // The variable is given no value, so that the folder asserted below doesn't depend on the
    // environment the tests run in.
    env.set(zvk_frontend::layouts::ZVK_SCREEN_PACK, std::nullopt);
    const auto save = zvk_frontend::layouts::default_pack(d->stack());
    const fs::path packs = d->root() / "packs";
    // The rest relies on this folder: it is the one the store is created from, and the one told to
    // lower_packs as already taken.
    ASSERT_EQ(save, packs / "test.frontend/screens");
    // Both the creation and the merge run under the capture, and neither may print a word.
    testing::internal::CaptureStderr();
    auto store = zvk_frontend::layouts::Layouts::create(save);
    store.with_lower(zvk_frontend::layouts::lower_packs(d->stack(), save));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Layers carry the hash of their name and not the name, so the search hashes "title" the same
    // way.
    const auto title = std::find_if(store.layers.begin(), store.layers.end(),
                                    [](const auto& l) { return l.hash == name_hash("title"); });
    ASSERT_NE(title, store.layers.end());
    // The upper pack's crest layout wins whole: hidden, at the lower one's
    // scale no longer.
    ASSERT_EQ(title->objects.size(), 1u);
    EXPECT_EQ(title->objects[0].id, 203u);
    EXPECT_TRUE(title->objects[0].hidden);
    EXPECT_EQ(title->objects[0].scale, 1.0f);
    std::vector<std::string> adds;
    // Name and picture are joined into one string so that a single comparison covers both and
    // their order. The ribbon has a full path because it comes from the other pack; the badge
    // keeps its bare file name, which image_spec below completes with the store's own images
    // folder.
    for (const auto& a : title->adds) adds.push_back(a.name + " " + a.image);
    EXPECT_EQ(adds, (std::vector<std::string>{"Ribbon " + (packs / "test.screens/screens/images/ribbon.png").string(),
                                              "Badge badge.png", "Moon crop:moon"}));
    const auto menu = std::find_if(store.layers.begin(), store.layers.end(),
                                   [](const auto& l) { return l.hash == name_hash("menu"); });
    ASSERT_NE(menu, store.layers.end());
    EXPECT_EQ(menu->objects.size(), 2u);
    ASSERT_TRUE(store.crops.contains("moon"));

    // The badge's numbered variants and the moon's crop through the disc.
    auto disc = zvk_frontend::disc::Disc::create(d->vfs(), {}, {}, std::nullopt, nullptr);
    // The crops go in before "crop:moon" is added, so the name has its rectangle or shape to refer
    // to by the time it is used.
    disc.set_crops(store.crops);
    const auto spec = zvk_frontend::layouts::image_spec(store.images_dir(), "badge.png");
    const auto badge = disc.add_image(spec);
    // Choice 0 is the plain "badge.png", and 1 and 2 are "badge.1.png" and "badge.2.png".
    for (std::uint8_t choice : {0, 1, 2}) {
        // The key is made of the number add_image returned, the kind that marks a pack's picture,
        // and the variant.
        const auto got = disc.keyed_texture({static_cast<std::int32_t>(badge), zvk_vrell::draw::kPackImage, choice});
        ASSERT_TRUE(got) << int(choice);
        EXPECT_EQ(fs::path(got->first).filename(), choice == 0 ? "badge.png" : fmt::format("badge.{}.png", choice));
        EXPECT_EQ(got->second, (std::pair<std::uint16_t, std::uint16_t>{64, 64}));
    }
    const auto moon = disc.add_image("crop:moon");
    const auto cut = disc.keyed_texture({static_cast<std::int32_t>(moon), zvk_vrell::draw::kPackImage, 0});
    ASSERT_TRUE(cut);
    const auto* shown = disc.shown(cut->first);
    ASSERT_TRUE(shown);
    // Reads the fourth byte of an RGBA pixel in the largest level, for a picture 64 pixels wide.
    // For (48, 14) that is (14 * 64 + 48) * 4 + 3 = 3779.
    const auto alpha = [&](int x, int y) { return shown->texture.levels[0][static_cast<std::size_t>(y * 64 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(48, 14), 255);  // the moon stays
    EXPECT_EQ(alpha(10, 40), 0);    // the sky around it is cut away
}

// The title layer draws its backdrop and its crest until the pack's layout
// hides the crest; the additions then draw too.
TEST(FePacks, TheTitleLayoutHidesTheCrestAndAddsItsPictures) {
    // Runs the real front-end flow and lists the drawn textures twice, before and after the store
    // is applied, so the difference is the layout's doing.
    const auto d = Data::make();
    ASSERT_TRUE(d);
    zvk_testing::ScopedEnv env;
    env.set(zvk_frontend::layouts::ZVK_SCREEN_PACK, std::nullopt);
    // Held open over the whole flow to keep its messages out of the test's output; they aren't
    // checked.
    testing::internal::CaptureStderr();
    const std::vector<fs::path> exe = {d->root() / "ZVK.exe"};
    auto s = zvk_frontend::session::start_flow(d->vfs(), exe, std::nullopt);
    ASSERT_TRUE(s) << s.error();
    auto disc = zvk_frontend::disc::Disc::shared(d->vfs(), s->resources, zvk_frontend::disc::font_files(d->vfs(), s->resources),
                                                  std::nullopt, nullptr);
    // The host and this test share one disc object, so pictures that apply() adds to it below are
    // the ones draw() and keyed_texture find.
    s->host.assets = disc;
    for (int i = 0; i < 3; ++i) s->manager.frame(s->host, s->vm);
    // Draws afresh at each call and gives the file names in drawing order. A texture the disc
    // can't name becomes "?", so it shows up in the comparison instead of being dropped.
    const auto textures = [&] {
        std::vector<std::string> out;
        for (const auto& sprite : s->draw(disc).sprites) {
            const auto got = disc->keyed_texture(sprite.tex);
            out.push_back(got ? fs::path(got->first).filename().string() : "?");
        }
        return out;
    };
    EXPECT_EQ(textures(), (std::vector<std::string>{"backdrop.fsh", "crest_fr.fsh"}));

    const auto save = zvk_frontend::layouts::default_pack(d->stack());
    auto store = zvk_frontend::layouts::Layouts::create(save);
    store.with_lower(zvk_frontend::layouts::lower_packs(d->stack(), save));
    store.apply(s->host, *disc);
    // One more frame runs between applying the layouts and drawing again.
    s->manager.frame(s->host, s->vm);
    // The crest is gone and the additions follow the backdrop in the order of the merged list:
    // ribbon, badge, moon.
    EXPECT_EQ(textures(), (std::vector<std::string>{"backdrop.fsh", "ribbon.png", "badge.png", "crop:moon"}));
    // Closes the capture and drops its text, so that a later test can open its own.
    testing::internal::GetCapturedStderr();
}

// The cup movie's HD version is where the live game looks for the disc's
// "movies/cup.tgq" through the stack: as long, at 25 pictures a second,
// with its sound. Without ffmpeg the data go without it, outside CI alone.
TEST(FePacks, TheCupMovieHasItsHdVersionInThePack) {
    if (!zvk_testing::mp4::available()) {
        if (std::getenv("CI")) GTEST_FAIL() << "ffmpeg is not installed";
        GTEST_SKIP() << "no ffmpeg";
    }
    const auto d = Data::make();
    ASSERT_TRUE(d);
    const auto written = zvk_testing::game_data::write_pack_movie(d->root());
    ASSERT_TRUE(written) << written.error();
    // Two separate answers: the line above checks that no error came back, this one that the value
    // returned is true.
    EXPECT_TRUE(*written);
    std::optional<fs::path> movie;
    // The first folder that has the movie wins, and later ones are not searched. The name is asked
    // for with a backslash and the disc's ending, yet must lead to the ".mp4" file.
    for (const fs::path& folder : d->stack().movie_dirs())
        if (!movie) movie = zvk_video::find(folder, "movies\\cup.tgq");
    ASSERT_TRUE(movie);
    EXPECT_EQ(*movie, d->root() / "packs/test.frontend/movies/cup.mp4");
    EXPECT_EQ(zvk_testing::mp4::picture_size(*movie), (std::pair<std::uint32_t, std::uint32_t>{1280, 720}));
    const auto times = zvk_testing::mp4::picture_times(*movie);
    ASSERT_EQ(times.size(), 250u);
    // The span runs from the first picture's start to the last one's, which is 249 steps of 1/25
    // s: 249 * 0.04 = 9.96, not the full 10 seconds.
    EXPECT_NEAR(times.back() - times.front(), 9.96, 1e-3);
    const auto sound = zvk_testing::mp4::sound_seconds(*movie);
    ASSERT_TRUE(sound);
    EXPECT_NEAR(*sound, 10.0, 0.05);
    // No file may be left under the ".part" name beside the finished movie.
    EXPECT_FALSE(fs::exists(d->root() / "packs/test.frontend/movies/cup.part.mp4"));
}

}  // namespace
