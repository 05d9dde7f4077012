// The look file as the studio writes it: its text read back by the game's
// reader, the sameness rule, and where and how it is saved.
#include "zvk_game/stadium/looks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "testing/file_size_limit.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_render/remaster/fields.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_game::looks::Settings;
using zvk_render::remaster::detail::FieldKind;

// The expected texts are compared whole, so this header line must match the writer's character for
// character; a changed wording there has to be changed here too.
const std::string comment =
    "// The stadium's remastered look (zvk-game looks); what is not named keeps its default.\n";

// A look without changes still gives a readable file: the header line and an empty pair of
// brackets. A changed field adds one line between the brackets, and the cases pin down when a
// change is large enough to count.
TEST(LookText, NamesOnlyWhatDiffersFromTheDefaults) {
    EXPECT_EQ(zvk_game::looks::to_text(Settings{}), comment + "(\n)\n");
    struct Case {
        void (*set)(Settings&);
        const char* lines;
    };
    // The pairs sit on either side of the 0.00001 tolerance. Exposure 1.000004 is 0.000004 from
    // its default of 1.0 and is left out, while 1.00002 is 0.00002 away and is written. The small
    // vignette must come out as 0.00002, not in exponent form. Setting the view leaves no line at
    // all, because it is not stored in the file.
    const Case cases[] = {
        {[](Settings& s) { s.exposure = 1.2f; }, "    exposure: 1.2,\n"},
        {[](Settings& s) { s.sun_tint = {1.0f, 0.9f, 1.0f}; }, "    sun_tint: (1.0,0.9,1.0),\n"},
        {[](Settings& s) { s.exposure = 1.000004f; }, ""},
        {[](Settings& s) { s.exposure = 1.00002f; }, "    exposure: 1.00002,\n"},
        {[](Settings& s) { s.vignette = 0.000005f; }, ""},
        {[](Settings& s) { s.vignette = 0.00002f; }, "    vignette: 0.00002,\n"},
        {[](Settings& s) { s.ao_samples = 16; }, "    ao_samples: 16,\n"},
        {[](Settings& s) { s.view = zvk_render::remaster::View::Ao; }, ""},
    };
    for (const Case& c : cases) {
        // A fresh look for each case, so the text shows that one change and nothing carried over
        // from the case before.
        Settings s;
        c.set(s);
        EXPECT_EQ(zvk_game::looks::to_text(s), comment + "(\n" + c.lines + ")\n");
    }
}

// The rule works on texts: numbers, and lists of equal length, are compared by value, and whatever
// cannot be paired that way must match as text.
TEST(LookText, SameComparesNumbersWithinTheToleranceElseText) {
    struct Case {
        const char* def;
        const char* value;
        bool same;
    };
    // The row with 320.0 shows the scaling: 0.003 is more than 0.00001, but the allowance there is
    // 320 * 0.00001 = 0.0032, so the two are the same. One channel outside the tolerance, 0.9
    // against 1.0, is enough to make a triple differ.
    const Case cases[] = {
        {"1.0", "1.000004", true},      {"1.0", "1.00002", false},
        {"0.0", "0.000005", true},      {"0.0", "-0.000005", true},
        {"0.0", "0.00002", false},      {"320.0", "320.003", true},  // relative above 1
        {"(1.0,1.0,1.0)", "(1.0,0.9,1.0)", false}, {"(1.0,1.0,1.0)", "(1.0,1.000001,1.0)", true},
        {"(1.0,1.0,1.0)", "1.0", false},           // the lists differ in length: the texts decide
        {"abc", "abc", true},           {"abc", "abd", false},
        {"12", "12", true},             {"12", "16", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvk_game::looks::same(c.def, c.value), c.same) << c.def << " / " << c.value;
}

// Picks one of five sources with equal chance, so that a round mixes untouched, nearly untouched
// and clearly changed fields in one look.
float random_value(std::mt19937& rng, float def) {
    switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
    case 0: return def;
    // Scaled like the tolerance but at 0.4 of it: a default of 1 becomes about 1.000004, and a
    // default of 320 moves by about 0.00128 where 0.0032 is allowed.
    case 1: return def + std::max(1.0f, std::fabs(def)) * 0.000004f;  // within the tolerance
    case 2: {
        // Random bits reach very large, very small and negative floats that a plain range would
        // hardly produce. The memcpy reinterprets them without breaking the aliasing rules.
        // Infinities and NaN are swapped for 0.25, since the reader refuses numbers that are not
        // finite and the round trip would fail for that reason.
        std::uint32_t bits = std::uniform_int_distribution<std::uint32_t>()(rng);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return std::isfinite(f) ? f : 0.25f;
    }
    case 3: return std::uniform_real_distribution<float>(-5.0f, 5.0f)(rng);
    default: return std::uniform_real_distribution<float>(0.0f, 0.01f)(rng);
    }
}

// The test's own statement of the tolerance: absolute up to a default of 1, relative above it. It
// works in double so that the difference of two floats is not rounded or overflowed. It must agree
// with the writer's rule, or the expectations below pick the wrong side.
bool near_default(float value, float def) {
    return std::fabs(double(value) - double(def)) <= 0.00001 * std::max(1.0, std::fabs(double(def)));
}

// Every stored field, read back by the game's own reader.
TEST(LookText, RandomLooksReadBackExactlyButForNearDefaults) {
    // The fixed seed makes a failing round come back on the next run with the same standard
    // library.
    std::mt19937 rng(116);
    const Settings defaults;
    for (int round = 0; round < 1000; ++round) {
        Settings s;
        // The field table drives the test, so a new entry of one of these three kinds is covered
        // without a change here. The kind tells which member pointer of the entry may be used.
        for (const auto& f : zvk_render::remaster::detail::fields) {
            if (f.kind == FieldKind::Number) s.*(f.number) = random_value(rng, defaults.*(f.number));
            if (f.kind == FieldKind::Colour)
                for (std::size_t i = 0; i < 3; ++i) (s.*(f.colour))[i] = random_value(rng, (defaults.*(f.colour))[i]);
            if (f.kind == FieldKind::Count) s.*(f.count) = std::uniform_int_distribution<std::uint32_t>(0, 40)(rng);
        }
        const std::string text = zvk_game::looks::to_text(s);
        auto back = zvk_game::looks::parse(text);
        // The assertion stops the test before the loop below dereferences a result that holds an
        // error.
        ASSERT_TRUE(back) << text << back.error();
        for (const auto& f : zvk_render::remaster::detail::fields) {
            if (f.kind == FieldKind::Number) {
                // A near default was left out of the text and so reads back as the default itself.
                // Any other value must come back bit for bit equal in value, which needs enough
                // digits in the text to restore the float.
                const float want = s.*(f.number), def = defaults.*(f.number);
                EXPECT_EQ((*back).*(f.number), near_default(want, def) ? def : want) << f.name << "\n" << text;
            }
            if (f.kind == FieldKind::Colour) {
                // A triple is written whole when one channel is not near its default.
                const auto& want = s.*(f.colour);
                const auto& def = defaults.*(f.colour);
                // The triple is judged as a unit. With a default of (1, 1, 1), the value
                // (1.000004, 0.5, 1) is written in full, so the first channel reads back as
                // 1.000004 and not as 1.
                const bool all_near = near_default(want[0], def[0]) && near_default(want[1], def[1]) &&
                                      near_default(want[2], def[2]);
                EXPECT_EQ((*back).*(f.colour), all_near ? def : want) << f.name << "\n" << text;
            }
            if (f.kind == FieldKind::Count) {
                // No tolerance is needed for counts: one that is left out equals its default, so
                // the exact value returns either way.
                EXPECT_EQ((*back).*(f.count), s.*(f.count)) << text;
            }
        }
    }
}

// A temporary place with an empty pack stack. ZVK_LOOKS is unset first, so a value in the
// environment of whoever runs the tests cannot redirect a save.
struct Library {
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    zvk_packs::Stack stack;

    Library() { env.set("ZVK_LOOKS", std::nullopt); }
    // Packs are searched in the order they are added, so the first one added is the top. The
    // pack's folder is made without a "looks" folder, which leaves that step to save.
    void add_pack(const char* name) {
        zvk_packs::Pack pack;
        pack.dir = dir.path() / name;
        fs::create_directories(pack.dir);
        stack.packs.push_back(pack);
    }
};

Settings bright() {
    Settings s;
    s.exposure = 1.5f;
    return s;
}

// Neither "new" nor "looks" exists yet, and the stack is empty: the environment alone is enough to
// name the place.
TEST(LookSave, IntoTheLooksFolderMadeOnTheWay) {
    Library lib;
    const fs::path folder = lib.dir.path() / "new" / "looks";
    lib.env.set("ZVK_LOOKS", folder.string());
    auto saved = zvk_game::looks::save("England", bright(), lib.stack);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, folder / "england.ron");
    EXPECT_EQ(zvk_testing::text_of(*saved), zvk_game::looks::to_text(bright()));
    // Exactly one entry in the folder means that no temporary file stayed behind after the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(LookSave, IntoTheLowerPackThatHasTheLookElseTheTopPack) {
    Library lib;
    lib.add_pack("top");
    lib.add_pack("bottom");
    lib.dir.write("bottom/looks/england.ron", "(sun: 2.0)");
    auto saved = zvk_game::looks::save("England", bright(), lib.stack);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(zvk_testing::text_of(lib.dir.path() / "bottom/looks/england.ron"), zvk_game::looks::to_text(bright()));
    // Saving over the lower pack's look must not also start a folder in the top pack, where a
    // second copy would hide the lower one.
    EXPECT_FALSE(fs::exists(lib.dir.path() / "top/looks"));

    // No pack has this look, so it goes to the top pack, whose "looks" folder is made by the save.
    auto fresh = zvk_game::looks::save("Wales", bright(), lib.stack);
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_EQ(*fresh, lib.dir.path() / "top/looks/wales.ron");
    EXPECT_TRUE(fs::exists(*fresh));
}

TEST(LookSave, NowhereToSaveAndFoldersThatCannotBeMade) {
    Library lib;
    auto nowhere = zvk_game::looks::save("england", bright(), lib.stack);
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error(), "no pack is on to save into: turn one on, or make one, in the Packs mode");

    // A regular file stands where a folder is needed, so the folders cannot be made whatever
    // rights the test runs with.
    lib.dir.write("file", "x");
    lib.env.set("ZVK_LOOKS", (lib.dir.path() / "file" / "looks").string());
    auto blocked = zvk_game::looks::save("england", bright(), lib.stack);
    ASSERT_FALSE(blocked);
    // The message starts with the target file and must go on with a reason. The reason's wording
    // comes from outside the test and is not compared.
    const std::string prefix = (lib.dir.path() / "file/looks/england.ron").string() + ": ";
    EXPECT_EQ(blocked.error().rfind(prefix, 0), 0u) << blocked.error();
    EXPECT_GT(blocked.error().size(), prefix.size());
}

// A game may be reading the file while it is saved: a failed write leaves
// the old file whole and no temporary beside it.
TEST(LookSave, AFailedWriteLeavesTheOldFileAsItWas) {
    Library lib;
    const fs::path folder = lib.dir.path() / "looks";
    lib.env.set("ZVK_LOOKS", folder.string());
    ASSERT_TRUE(zvk_game::looks::save("england", bright(), lib.stack));
    const std::string before = zvk_testing::text_of(folder / "england.ron");

    // Two more fields make this text more than 8 bytes longer than the old one, so the limit below
    // lets the write begin but not finish.
    Settings big = bright();
    big.sun_tint = {0.123456f, 0.654321f, 0.111111f};
    big.fog_colour = {0.2f, 0.3f, 0.4f};
    // Held outside the block so that the limit is gone before the checks read files and print
    // messages. The optional is there because the result has no value until the save has run.
    std::optional<zvk_core::Result<fs::path, std::string>> failed;
    {
        const zvk_testing::FileSizeLimit limit(before.size() + 8);
        ASSERT_TRUE(limit.ok());
        failed = zvk_game::looks::save("england", big, lib.stack);
    }
    ASSERT_FALSE(*failed);
    EXPECT_EQ(failed->error().rfind((folder / "england.ron").string() + ": ", 0), 0u) << failed->error();
    EXPECT_EQ(zvk_testing::text_of(folder / "england.ron"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
