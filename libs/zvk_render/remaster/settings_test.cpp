/*
 * Pins down how override text changes a Settings and when two of them are equal. Most checks start
 * from a default record, so a field that was not touched can be recognised by its default value.
 * Error messages are compared as whole strings, which means that rewording one in the parser also
 * needs a change here.
 */
#include "zvk_render/remaster/settings.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace zvk_render::remaster {
namespace {

TEST(LookApply, ItemsApplyInOrderUntilTheFirstError) {
    Settings s;
    // The doubled comma makes an empty item, which is skipped, and the single 0.5 fills all three
    // channels of the sky.
    ASSERT_TRUE(s.apply("sun = 2,, sky = 0.5"));
    EXPECT_EQ(s.sun, 2.0f);
    EXPECT_EQ(s.sky, (Colour{0.5f, 0.5f, 0.5f}));

    Settings t;
    // The middle item fails after sun is stored and before fill is reached, so sun stays at 2 and
    // fill keeps its default of 0.25.
    auto r = t.apply("sun=2,nosuch=1,fill=3");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "nosuch: no such setting");
    EXPECT_EQ(t.sun, 2.0f);
    EXPECT_EQ(t.fill, 0.25f);

    Settings u;
    ASSERT_TRUE(u.apply("sun=2, sun=3"));  // a later item wins
    EXPECT_EQ(u.sun, 3.0f);

    Settings v;
    // Each piece trims to nothing, so no item is applied and the call still succeeds.
    ASSERT_TRUE(v.apply(" , ,,  ,"));
    ASSERT_TRUE(v.apply(""));
    EXPECT_EQ(v, Settings{});
}

TEST(LookApply, ErrorTexts) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The text before the colon varies with the failure: the whole trimmed item for a bad number
    // or colour, the name alone for an unknown or non-finite one, and the value for a bad view. An
    // empty name or value therefore gives a message that starts with the colon.
    const Case cases[] = {
        {"sun", "sun: no `=`"},
        {"  sun  ", "sun: no `=`"},
        {"=1", ": no such setting"},
        {"Sun=1", "Sun: no such setting"},
        {"sky=1/2", "sky=1/2: a colour is r/g/b"},
        {"sky=1/2/3/4", "sky=1/2/3/4: a colour is r/g/b"},
        {"sky=1/x/2", "sky=1/x/2: invalid float literal"},
        {"sky=1//2", "sky=1//2: cannot parse float from empty string"},
        {"fog=", "fog=: cannot parse float from empty string"},
        {"sun=1.5.2", "sun=1.5.2: invalid float literal"},
        {"sun=0x10", "sun=0x10: invalid float literal"},
        {"ao_samples=many", "ao_samples=many: invalid float literal"},
        {"view=AO", "AO: the views are picture, ao and share"},
        {"exposure=nan", "exposure: not a finite number"},
        {"sun=inf", "sun: not a finite number"},
        {"fog = -Infinity", "fog: not a finite number"},
        {"sky=1/NaN/2", "sky: not a finite number"},
        {"ao_samples=inf", "ao_samples: not a finite number"},
        {"view= ", ": the views are picture, ao and share"},
    };
    for (const Case& c : cases) {
        // A fresh record for each case lets the last check compare it with the defaults.
        Settings s;
        auto r = s.apply(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
        EXPECT_EQ(s, Settings{}) << c.text;  // the failing item changes nothing
    }
}

TEST(LookApply, NumbersColoursAndNames) {
    Settings s;
    // Covers the three short names, and spaces round both `=` and the slashes.
    ASSERT_TRUE(s.apply("fog_color=1/0/0, ao=0, fog=0.002, view=share, gamma = 1 / 2 / 3"));
    EXPECT_EQ(s.fog_colour, (Colour{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.ao_strength, 0.0f);
    EXPECT_EQ(s.fog_density, 0.002f);
    EXPECT_EQ(s.view, View::Share);
    EXPECT_EQ(s.gamma, (Colour{1.0f, 2.0f, 3.0f}));

    // A leading plus, an exponent and a missing leading zero are all accepted.
    ASSERT_TRUE(s.apply("exposure=+1e-3,vignette=.5"));
    EXPECT_EQ(s.exposure, 0.001f);
    EXPECT_EQ(s.vignette, 0.5f);

    // Values are clamped to 1 to 64 and then truncated, so 7.9 gives 7 and not 8. None of the
    // expected results is the default of 12, so a value that was never stored would fail.
    const std::pair<const char*, std::uint32_t> samples[] = {
        {"100", 64}, {"0", 1}, {"7.9", 7}, {"-5", 1}, {"1e30", 64}};
    for (const auto& [value, expected] : samples) {
        Settings t;
        ASSERT_TRUE(t.apply(std::string("ao_samples=") + value));
        EXPECT_EQ(t.ao_samples, expected) << value;
    }
}

TEST(LookEquality, NumbersCompareAsNumbers) {
    Settings a;
    Settings b;
    EXPECT_EQ(a, b);
    // These fields default to 0, so only the sign of zero differs, which a comparison of raw bytes
    // would report as a change.
    b.lift = {-0.0f, 0.0f, -0.0f};
    b.sun_turn = -0.0f;
    EXPECT_EQ(a, b);  // 0 equals -0
    b.view = View::Ao;
    EXPECT_NE(a, b);
    Settings n;
    n.sun = std::nanf("");
    EXPECT_NE(n, n);  // a NaN equals nothing
    Settings c;
    // Only the last channel differs, so this fails if the comparison stops before the third.
    c.tint[2] = 0.5f;
    EXPECT_NE(a, c);
    Settings d;
    // One more than the default of 12, to exercise the integer branch.
    d.ao_samples = 13;
    EXPECT_NE(a, d);
}

}  // namespace
}  // namespace zvk_render::remaster
