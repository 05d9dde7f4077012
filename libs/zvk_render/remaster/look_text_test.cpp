/*
 * Checks the text form of a look from both sides: what the writer leaves out or spells in a
 * special way, and what the reader accepts or refuses. The first tests use hand-picked values with
 * the expected text beside them. The last one sends random looks through to_look_file and
 * from_text, then compares floats bit by bit. Several expectations rest on the default values in
 * Settings, so a changed default can fail tests here though the text code is the same.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "zvk_render/remaster/settings.hpp"

namespace zvk_render::remaster {
namespace {

// Spelled out again because the writer's own constant is local to its source file; a change to the
// wording has to be made in both places.
const std::string comment =
    "// The stadium's remastered look (zvk-game looks); what is not named keeps its default.\n";

// Strips the fixed frame and returns just the field lines. The 4 is the two characters of "(\n"
// plus the two of ")\n", so a look with no changes gives an empty string.
std::string look_lines(const Settings& s) {
    const std::string text = s.to_look_file();
    EXPECT_EQ(text.rfind(comment + "(\n", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 2), ")\n");
    return text.substr(comment.size() + 2, text.size() - comment.size() - 4);
}

TEST(LookFile, WritesOnlyWhatDiffers) {
    EXPECT_EQ(Settings{}.to_look_file(), comment + "(\n)\n");

    Settings s;
    s.sun = 2.0f;
    s.ao_samples = 7;
    EXPECT_EQ(look_lines(s), "    sun: 2.0,\n    ao_samples: 7,\n");

    struct Case {
        void (*set)(Settings&);
        const char* lines;
    };
    // Pairs sit on either side of the tolerance: against a default of 1, 1.000004 is off by
    // 0.000004 and dropped, while 1.00002 is off by 0.00002 and written. In the lift case "-0.0"
    // equals 0 as a number, so the sign alone earns no line.
    const Case cases[] = {
        {[](Settings& t) { t.exposure = 1.000004f; }, ""},
        {[](Settings& t) { t.exposure = 1.00002f; }, "    exposure: 1.00002,\n"},
        {[](Settings& t) { t.sun_turn = 0.000005f; }, ""},
        {[](Settings& t) { t.sun_turn = 0.00002f; }, "    sun_turn: 0.00002,\n"},
        {[](Settings& t) { t.shadow_distance = 320.003f; }, ""},  // the tolerance grows with the number
        {[](Settings& t) { t.fog_density = 0.00005f; }, "    fog_density: 0.00005,\n"},
        {[](Settings& t) { t.sun_tint = {1.0f, 0.9f, 1.0f}; }, "    sun_tint: (1.0,0.9,1.0),\n"},
        {[](Settings& t) { t.lift = {-0.0f, 0.0f, 0.000001f}; }, ""},
        {[](Settings& t) { t.scene_radius = 1e20f; }, "    scene_radius: 100000000000000000000.0,\n"},
        {[](Settings& t) { t.sun = std::nanf(""); }, "    sun: NaN,\n"},
        {[](Settings& t) { t.fill = std::numeric_limits<float>::infinity(); }, "    fill: inf,\n"},
        {[](Settings& t) { t.fill = -std::numeric_limits<float>::infinity(); }, "    fill: -inf,\n"},
        {[](Settings& t) { t.sky = {std::nanf(""), 0.4f, 0.5f}; }, "    sky: (NaN,0.4,0.5),\n"},
        {[](Settings& t) { t.view = View::Share; }, ""},  // the view is not part of the text
    };
    // Each case starts from a fresh look, so the expected lines show that one change alone.
    for (const Case& c : cases) {
        Settings t;
        c.set(t);
        EXPECT_EQ(look_lines(t), c.lines);
    }
}

TEST(LookFile, ReadsRecords) {
    auto empty = Settings::from_text("()");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, Settings{});

    // 1.0 is not the default, which is 1.5, so a reader that skipped the name would fail here.
    Settings sun;
    sun.sun = 1.0f;
    for (const char* text : {"(sun: 1.0)", "Settings(sun: 1.0)", "(sun: 1)", "// look\n( sun : 1.0 , /* x */ )",
                             "(sun: 1.0, unknown: [1, (2, \"x\")], other: Some(3))"}) {
        auto s = Settings::from_text(text);
        ASSERT_TRUE(s) << text << ": " << s.error();
        EXPECT_EQ(*s, sun) << text;
    }

    // Whole numbers are taken for floats, and words for infinity and NaN. The tint is checked with
    // isnan because NaN never equals itself.
    auto full = Settings::from_text("(sky: (1, 0.5, 2.0), ao_samples: 300, fog_base: -inf, tint: (NaN, 1, 1))");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->sky, (Colour{1.0f, 0.5f, 2.0f}));
    EXPECT_EQ(full->ao_samples, 300u);  // kept as read; the lighting bounds it
    EXPECT_EQ(full->fog_base, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(full->tint[0]));
    EXPECT_EQ(full->view, View::Picture);

    // Refused, each with a line and column.
    for (const char* text : {"(sun: 1.0,\n sun: 2.0)", "(ao_samples: 1.5)", "(ao_samples: -1)",
                             "(ao_samples: 4294967296)", "(sky: (1.0, 2.0))", "(sky: 1.0)", "(sky: [1.0, 2.0, 3.0])",
                             "Look(sun: 1.0)",
                             "(sun: \"bright\")", "(sun: 1.0", "", "5"}) {
        auto s = Settings::from_text(text);
        ASSERT_FALSE(s) << text;
        const std::string& e = s.error();
        // The error must open with "line:column". atoi stops at the first character that is no
        // digit, so it reads the line from the start and the column from just after the colon;
        // text without a number would give 0 and fail.
        const std::size_t colon = e.find(':');
        ASSERT_NE(colon, std::string::npos) << text << ": " << e;
        EXPECT_GT(std::atoi(e.c_str()), 0) << text << ": " << e;
        EXPECT_GT(std::atoi(e.c_str() + colon + 1), 0) << text << ": " << e;
    }
    auto twice = Settings::from_text("(sun: 1.0,\n sun: 2.0)");
    EXPECT_EQ(twice.error().rfind("2:", 0), 0u) << twice.error();
}

TEST(LookFile, WholeRecordNamesEveryField) {
    Settings s;
    s.gain = {0.5f, 0.25f, 2.0f};
    const std::string text = s.to_text();
    EXPECT_EQ(text.rfind("(\n    sun: 1.5,\n    sun_tint: (1.0,1.0,1.0),\n", 0), 0u) << text;
    EXPECT_NE(text.find("    ao_samples: 12,\n    probes: 1.0,\n)\n"), std::string::npos) << text;
    // One line for each field plus the two brackets, so 34 fields; adding or removing one changes
    // this number.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 36);
    auto back = Settings::from_text(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, s);
    auto defaults = Settings::from_text(Settings{}.to_look_file());
    ASSERT_TRUE(defaults);
    EXPECT_EQ(*defaults, Settings{});
}

// Tells 0.0 from -0.0, which == treats as equal.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Random looks come back exactly, but for values within the tolerance of
// their default, which come back as the default.
TEST(LookFile, RandomLooksRoundTrip) {
    // A fixed seed, so a failing round comes up again on the next run of the same build.
    std::mt19937 rng(29);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_int_distribution<int> pick(0, 5);
    const Settings defaults;
    // Mixes the default itself, a value just beside it, raw bit patterns that reach huge, tiny and
    // infinite floats, and everyday ranges. NaN is swapped for 0.5 because every NaN is written as
    // the same word, so its bits could not be compared afterwards.
    auto random_float = [&](float def) {
        switch (pick(rng)) {
        case 0: return def;
        case 1: return def + def * 0.000001f;  // within the tolerance
        case 2: {
            float f;
            const std::uint32_t b = bits(rng);
            std::memcpy(&f, &b, sizeof f);
            return std::isnan(f) ? 0.5f : f;
        }
        case 3: return std::uniform_real_distribution<float>(-10.0f, 10.0f)(rng);
        case 4: return static_cast<float>(std::uniform_int_distribution<int>(-1000, 1000)(rng));
        default: return std::uniform_real_distribution<float>(0.0f, 0.001f)(rng);
        }
    };
    for (int round = 0; round < 300; ++round) {
        Settings s;
        float* numbers[] = {&s.sun, &s.sun_turn, &s.fill, &s.shadow_distance, &s.fog_density, &s.fog_base,
                            &s.exposure, &s.vignette, &s.probes, &s.ao_radius};
        // Each pointer still sees the default of the fresh look, which is what random_float takes
        // as its base.
        for (float* f : numbers)
            *f = random_float(*f);
        for (float& c : s.sun_tint)
            c = random_float(c);
        for (float& c : s.lift)
            c = random_float(c);
        s.ao_samples = pick(rng) == 0 ? 12 : bits(rng);

        // Reading may fold near values into defaults, but a second write must then give the same
        // file.
        auto back = Settings::from_text(s.to_look_file());
        ASSERT_TRUE(back) << s.to_look_file() << back.error();
        // What came back writes the same file.
        EXPECT_EQ(back->to_look_file(), s.to_look_file());
        const float* got[] = {&back->sun, &back->sun_turn, &back->fill, &back->shadow_distance, &back->fog_density,
                              &back->fog_base, &back->exposure, &back->vignette, &back->probes, &back->ao_radius};
        const float* def[] = {&defaults.sun, &defaults.sun_turn, &defaults.fill, &defaults.shadow_distance,
                              &defaults.fog_density, &defaults.fog_base, &defaults.exposure, &defaults.vignette,
                              &defaults.probes, &defaults.ao_radius};
        for (std::size_t i = 0; i < std::size(numbers); ++i) {
            const float want = *numbers[i];
            // The rule of same_value again, here on the floats themselves instead of their written
            // digits; the two must be changed together.
            const bool near_default = std::fabs(double(want) - double(*def[i])) <=
                                      0.00001 * std::max(1.0, std::fabs(double(*def[i])));
            EXPECT_TRUE(same_bits(*got[i], near_default ? *def[i] : want))
                << i << ": " << want << " came back as " << *got[i];
        }
        // Near parts are skipped because their result depends on the other two: 0.000001 beside
        // 0.5 is written with the whole colour and comes back as itself, but beside two zeros the
        // line is dropped and it comes back as 0.
        for (std::size_t i = 0; i < 3; ++i) {
            const bool near = std::fabs(double(s.lift[i])) <= 0.00001;
            if (!near) {
                EXPECT_TRUE(same_bits(back->lift[i], s.lift[i])) << s.lift[i];
            }
        }
        // Counts come back exactly: around the default of 12 the tolerance is 0.00012, far less
        // than the step to 11 or 13.
        EXPECT_EQ(back->ao_samples, s.ao_samples);
    }
}

}  // namespace
}  // namespace zvk_render::remaster
