/*
 * Checks the stage parser and its evaluation with small blocks written inline, one inner vector of
 * lines per stage. Most parsing tests compare whole values through the defaulted equality
 * operators, so an unexpected change in an unrelated field also fails them. Transform tests
 * evaluate uv at chosen times, and table tests print the offending line or name on failure. The
 * tests share two helpers but no state, so they can run in any order.
 */
#include "zvk_assets/groper.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace gp = zvk_assets::groper;
using Block = std::vector<std::vector<std::string>>;

// (u, v) through the transform of `stage` at `t`.
std::array<float, 2> apply(const gp::Stage& stage, float t, float u, float v) {
    const auto m = stage.uv(t);
    return {m[0] * u + m[1] * v + m[2], m[3] * u + m[4] * v + m[5]};
}

gp::Stage stage_of(const Block& block) {
    // A missing stage is recorded as a failure, and the empty Stage returned in its place lets the
    // test go on without reading an empty optional.
    auto s = gp::Stage::of(block);
    EXPECT_TRUE(s.has_value());
    return s.value_or(gp::Stage{});
}

TEST(Groper, PlainTextureHasNoStageAndTheDefaultRender) {
    const Block block{{"map wood"}};
    EXPECT_EQ(gp::Stage::of(block), std::nullopt);
    // The fields in order are alpha_test, alpha_ref, no_depth_write, zfill and blend; a map line
    // changes none of the defaults.
    EXPECT_EQ(gp::Render::of(block), (gp::Render{false, 0, true, false, 14}));
}

TEST(Groper, AnimatedFramesAndRate) {
    const gp::Stage s = stage_of({{"animMap 10 f1 f2 f3"}});
    EXPECT_EQ(s.frames, (std::vector<std::string>{"f1", "f2", "f3"}));
    EXPECT_EQ(s.rate, 10.0f);
    EXPECT_TRUE(s.ops.empty());
    // A later map line replaces the frames; parentheses are not words.
    const gp::Stage p = stage_of({{"animmap 5 a b", "clampMap ( c )", "tcmod ( scroll ) 1 2"}});
    EXPECT_EQ(p.frames, std::vector<std::string>{"c"});
    ASSERT_EQ(p.ops.size(), 1u);
    EXPECT_EQ(p.ops[0], gp::UvOp(gp::Scroll{1, 2}));
}

TEST(Groper, OperationsFromTcmodLines) {
    struct Case {
        const char* line;
        // None means the line adds no operation. With the single frame from "map t" the stage is
        // then plain, so Stage::of itself gives none.
        std::optional<gp::UvOp> op;
    };
    // The numbers follow the order of the words on a line: base, amplitude, phase, frequency.
    const gp::Wave sin1{gp::WaveFunc::Sin, 1, 0, 0, 1};
    const gp::Wave turb{gp::WaveFunc::Sin, 0, 0.1f, 0, 1};
    // In "turb sin 0 0.1 0 1" the word "sin" stands in the axis position, so "0" is taken as the
    // wave name and the line is dropped. Unreadable numbers such as "x", "+-1" and "1e" count as 0
    // and keep the operation, while 1e50 overflows to infinity and 1e-400 underflows to 0.
    const Case cases[] = {
        {"tcMod scroll 0.5", gp::Scroll{0.5f, 0}},
        {"tcmod scale 2", gp::Scale{2, 0}},
        {"tcmod rotate -30 7", gp::Rotate{-30}},
        {"tcmod stretch sin 1 0 0 1", gp::Stretch{sin1, true, true}},
        {"tcmod STRETCH_U sin 1 0 0 1", gp::Stretch{sin1, true, false}},
        {"tcmod stretch_v sin 1 0 0 1", gp::Stretch{sin1, false, true}},
        {"tcmod stretch bogus 1 0 0 1", std::nullopt},
        {"tcmod turb v sin 0 0.1 0 1", gp::Turb{turb, false, true}},
        {"tcmod turb U sin 0 0.1 0 1", gp::Turb{turb, true, false}},
        {"tcmod turb both sin 0 0.1 0 1", gp::Turb{turb, true, true}},
        {"tcmod turb sin 0 0.1 0 1", std::nullopt},
        {"tcmod turb 0 0.1 0 1", std::nullopt},
        {"tcmod turb", std::nullopt},
        {"tcmod scroll x 1e2", gp::Scroll{0, 100}},
        {"tcmod scroll +.5 -2.5E1", gp::Scroll{0.5f, -25}},
        {"tcmod scroll 1e50 -1e400", gp::Scroll{INFINITY, -INFINITY}},
        {"tcmod scroll 1e-40 1e-400", gp::Scroll{1e-40f, 0}},
        {"tcmod scroll +-1 1e", gp::Scroll{0, 0}},
        {"tcmod wobble 1", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto s = gp::Stage::of(Block{{"map t", c.line}});
        if (!c.op) {
            EXPECT_EQ(s, std::nullopt) << c.line;
            continue;
        }
        ASSERT_TRUE(s) << c.line;
        // ASSERT leaves the test on failure, which keeps the read of ops[0] below within bounds.
        ASSERT_EQ(s->ops.size(), 1u) << c.line;
        EXPECT_EQ(s->ops[0], *c.op) << c.line;
    }
}

TEST(Groper, TransformsAtATime) {
    const gp::Stage scroll = stage_of({{"map t", "tcMod scroll 0.5"}});
    const auto m = scroll.uv(3);
    // 0.5 * 3 is 1.5 and the whole width is dropped. The line gives no second speed, so the v
    // offset is 0.
    EXPECT_FLOAT_EQ(m[2], 0.5f);
    EXPECT_FLOAT_EQ(m[5], 0.0f);
    // Negative offsets wrap into [0, 1).
    EXPECT_FLOAT_EQ(stage_of({{"map t", "tcmod scroll -0.25 0"}}).uv(1)[2], 0.75f);

    const gp::Stage rotate = stage_of({{"map t", "tcmod rotate 90"}});
    // A quarter turn about (0.5, 0.5) takes the middle of the right edge, (1, 0.5), to (0.5, 0).
    // This pins both the direction of rotation and its centre.
    const auto r = apply(rotate, 1, 1, 0.5f);
    EXPECT_NEAR(r[0], 0.5f, 1e-6);
    EXPECT_NEAR(r[1], 0.0f, 1e-6);

    const gp::Stage turb = stage_of({{"map t", "tcmod turb v sin 0 0.1 0 1"}});
    // Frequency 1 and phase 0 make the wave position equal to t at these times, so the expected
    // shift can be written directly as 0.1 * sin(2 pi t), on v alone.
    for (float t : {0.1f, 0.3f, 0.8f}) {
        const auto p = apply(turb, t, 0.2f, 0.4f);
        EXPECT_FLOAT_EQ(p[0], 0.2f);
        EXPECT_NEAR(p[1], 0.4f + 0.1f * std::sin(2 * std::numbers::pi_v<float> * t), 1e-6);
    }

    // Two ways to reach a factor of exactly 1: the first wave is constantly 1, and the second is
    // constantly 0.00005, below the 0.0001 limit under which no division takes place.
    const gp::Stage still = stage_of({{"map t", "tcmod stretch sin 1 0 0 1"}});
    const gp::Stage tiny = stage_of({{"map t", "tcmod stretch sawtooth 0.00005 0 0 0"}});
    for (const gp::Stage* s : {&still, &tiny}) {
        for (float t : {0.0f, 0.4f, 2.5f}) EXPECT_EQ(s->uv(t), (std::array<float, 6>{1, 0, 0, 0, 1, 0}));
    }
    // Stretching by a wave of 2 halves about the centre.
    const auto half = stage_of({{"map t", "tcmod stretch_u square 2 0 0 0"}}).uv(0);
    // The factor is 1 / 2 and the u offset 0.5 - 0.5 * 0.5 = 0.25, so u = 0.5 stays in place. The
    // _u form leaves the v row as identity.
    EXPECT_EQ(half, (std::array<float, 6>{0.5f, 0, 0.25f, 0, 1, 0}));
}

TEST(Groper, OperationsComposeInLineOrder) {
    const auto scale_then_scroll = stage_of({{"map t", "tcmod scale 2 2", "tcmod scroll 0.25 0"}}).uv(1);
    EXPECT_FLOAT_EQ(scale_then_scroll[0], 2);
    // A scroll after the scale is added unscaled; in the opposite order below, the scale doubles
    // it to 0.5. The diagonal is 2 both ways, so the offset is what tells the orders apart.
    EXPECT_FLOAT_EQ(scale_then_scroll[2], 0.25f);
    const auto scroll_then_scale = stage_of({{"map t", "tcmod scroll 0.25 0", "tcmod scale 2 2"}}).uv(1);
    EXPECT_FLOAT_EQ(scroll_then_scale[0], 2);
    EXPECT_FLOAT_EQ(scroll_then_scale[2], 0.5f);
}

TEST(Groper, WaveFunctions) {
    struct Case {
        const char* name;
        float phase;
        // The bare shape value, before base and amplitude are applied.
        float y;
    };
    const Case cases[] = {
        {"sin", 0.25f, 1},           {"SQUARE", 0.25f, 1},       {"square", 0.75f, -1},
        {"triangle", 0.125f, 0.5f},  {"triangle", 0.5f, 0},      {"triangle", 0.875f, -0.5f},
        {"sawtooth", 0.25f, 0.25f},  {"saw", 1.25f, 0.25f},      {"inversesawtooth", 0.25f, 0.75f},
        {"inverse_sawtooth", -0.25f, 0.25f}, {"saw_inv", 0.5f, 0.5f},
        // Noise at whole p = 7 * phase is n(p): p = 0 gives 2 * 0 - 1.
        {"noise", 0, -1},            {"turb", 0, -1},
    };
    for (const Case& c : cases) {
        // Kept in a named string because words holds views into it, and a temporary would be gone
        // before parse reads them.
        const std::string phase = std::to_string(c.phase);
        const std::vector<std::string_view> words{c.name, "1", "2", phase, "0"};
        const auto wave = gp::Wave::parse(words);
        ASSERT_TRUE(wave) << c.name;
        // With frequency 0 the time has no effect and the phase alone picks the point on the
        // curve. Base 1 and amplitude 2 give 1 + 2y, so a mix-up of the two fields would show.
        EXPECT_NEAR(wave->value(123.0f), 1 + 2 * c.y, 1e-5) << c.name << " " << c.phase;
    }
    EXPECT_EQ(gp::Wave::parse({}), std::nullopt);
    const std::vector<std::string_view> unknown{"cosine", "1"};
    EXPECT_EQ(gp::Wave::parse(unknown), std::nullopt);
    const std::vector<std::string_view> short_wave{"Sin"};
    // A function name alone is enough; the four missing numbers become 0.
    EXPECT_EQ(gp::Wave::parse(short_wave), (gp::Wave{gp::WaveFunc::Sin, 0, 0, 0, 0}));
}

TEST(Groper, NoiseFollowsItsFormula) {
    // Repeats the lattice function of the implementation, which sits in an unnamed namespace and
    // cannot be called from here.
    const auto n = [](float j) {
        const float h = std::sin(12.9898f * j) * 43758.547f;
        return 2.0f * (h - std::trunc(h)) - 1.0f;
    };
    const gp::Wave wave{gp::WaveFunc::Noise, 0, 1, 0.1f, 2};
    const float t = 0.6f;
    const float p = 0.1f * 7.0f + 2.0f * t;  // 1.9
    // The lower lattice point is 1, because p is about 1.9, so the blend runs between n(1) and
    // n(2).
    const float f = p - 1.0f;
    const float s = f * f * (3.0f - 2.0f * f);
    EXPECT_FLOAT_EQ(wave.value(t), n(1) + s * (n(2) - n(1)));
}

TEST(Groper, FirstStageWithFramesDecides) {
    const gp::Stage s = stage_of({{"map a", "tcmod scroll 1 0"}, {"map b"}});
    EXPECT_EQ(s.frames, std::vector<std::string>{"a"});
    EXPECT_EQ(s.ops.size(), 1u);
    // Operations of a stage without frames do not carry over.
    EXPECT_EQ(gp::Stage::of(Block{{"tcmod scroll 1 0"}, {"map b"}}), std::nullopt);
    // Neither stage has frames: the empty line yields no words, and alphamode is not a keyword
    // Stage::of acts on.
    EXPECT_EQ(gp::Stage::of(Block{{"tcmod scroll 1 0"}, {"", "alphamode copyrgb"}}), std::nullopt);
    EXPECT_EQ(gp::Stage::of(Block{}), std::nullopt);
}

TEST(Groper, RenderNeedsExactlyOneDrawnStage) {
    EXPECT_EQ(gp::Render::of(Block{{"map a"}, {"map b"}}), std::nullopt);
    // A depth-fill stage is not counted as drawn, so this block has zero drawn stages and gives
    // none, just as two do.
    EXPECT_EQ(gp::Render::of(Block{{"zfill"}}), std::nullopt);
    const auto r = gp::Render::of(Block{{"ZFILL on"}, {"map a", "depthWrite", "alphamode srcalpha"}});
    ASSERT_TRUE(r);
    // The zfill stage sets its flag without adding to the count, so the second stage is still the
    // single drawn one. "srcalpha" is at position 2.
    EXPECT_EQ(*r, (gp::Render{false, 0, false, true, 2}));
}

TEST(Groper, AlphaFunctionTable) {
    struct Case {
        const char* line;
        bool test;
        std::uint8_t ref;
    };
    // The bit change comes before the clamp: -3 with its lowest bit cleared is -4, whose low byte
    // is 252, and 300 stays 300 and then saturates to 255. "1.5" is not a whole number and a bare
    // "alphafunc" has too few words, so both leave the test off.
    const Case cases[] = {
        {"alphaFunc GT0", true, 1},          {"alphaFunc GE128", true, 129},     {"alphafunc gequal 201", true, 200},
        {"alphafunc greater 64", true, 65},  {"alphafunc gequal 300", true, 255}, {"alphafunc greater 255", true, 255},
        {"alphafunc gequal -3", true, 252},  {"alphafunc gequal +8", true, 8},    {"alphafunc testenable", true, 192},
        {"alphafunc gequal", false, 0},      {"alphafunc greater 1.5", false, 0}, {"alphafunc lequal 9", false, 0},
        {"alphafunc", false, 0},
    };
    for (const Case& c : cases) {
        const auto r = gp::Render::of(Block{{"map a", c.line}});
        ASSERT_TRUE(r) << c.line;
        EXPECT_EQ(r->alpha_test, c.test) << c.line;
        // The reference has no meaning while the test is off, so it is compared only for cases
        // that enable it.
        if (c.test) {
            EXPECT_EQ(r->alpha_ref, c.ref) << c.line;
        }
    }
    // A later alphafunc line that names no test switches the test off again.
    EXPECT_FALSE(gp::Render::of(Block{{"map a", "alphafunc gt0", "alphafunc never"}})->alpha_test);
}

TEST(Groper, BlendTable) {
    const char* names[] = {
        "COPYRGB",       "SRCALPHA",      "SRCALPHA_KEEP",     "COPYALPHA",          "DESTALPHA",
        "DESTALPHA_KEEP", "SRCALPHA_ADD", "DESTALPHA_ADD",     "SRCALPHA_SUB",       "DESTALPHA_SUB",
        "SRCDEST_5050",  "SRCALPHA_ADD_KEEP", "DESTALPHA_ADD_KEEP", "COPYRGB_KEEP", "SRCINVALPHA",
        "SRCINVALPHA_KEEP", "DESTINVALPHA", "DESTINVALPHA_KEEP", "SRCALPHA_LIGHTMAP", "SRCALPHA_LIGHTMAP_KEEP",
    };
    // The numbers Render stores, which match the table position up to 18 and then skip 19;
    // blend_of returns the plain position k + 1.
    const std::uint8_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21};
    for (std::size_t k = 0; k < 20; ++k) {
        EXPECT_EQ(gp::blend_of(names[k]), k + 1) << names[k];
        std::string lower = names[k];
        // std::tolower needs a value representable as unsigned char, hence the inner cast.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(gp::blend_of(lower), k + 1) << lower;
        const auto r = gp::Render::of(Block{{"map a", "alphamode " + lower}});
        EXPECT_EQ(r->blend, codes[k]) << names[k];
    }
    // A name must match in full, so a known name with one extra character is rejected.
    EXPECT_EQ(gp::blend_of("COPYRGB_"), std::nullopt);
    EXPECT_EQ(gp::blend_of(""), std::nullopt);
    // An unknown name keeps the earlier value 1 and does not restore the default 14.
    EXPECT_EQ(gp::Render::of(Block{{"map a", "alphamode copyrgb", "alphamode nonsense"}})->blend, 1);
}

}  // namespace
