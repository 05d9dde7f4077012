/*
 * Tests the flag set without a GPU: which definition lines are accepted, how numbers and texture
 * names are read, and the shape and placement of the cloth. Several tests run commands one after
 * another on the same set, so a count or rotation set early decides what later lines expect. Many
 * float checks are exact on purpose and repeat the arithmetic of the code they test.
 */
#include "zvk_render/flags.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace zvk_render::flags {
namespace {

// A view without a copy, so the string must outlive it. The temporary made from a literal lasts
// until the full call that uses it ends.
std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Teams on, so a team prefix chooses the group and a plain "banner" is not renamed.
const FlagNaming match_naming{1, 0};

TEST(WavyFlags, LoadReportsExactlyTheRejectedLines) {
    // The first pos comes before numflags, when no slot is in use, and is refused; the same line
    // after it is accepted. Type "flag" is accepted without effect. The others fail on a misspelt
    // word, a bad switch value, a missing dot or a wrong argument count.
    const std::string text =
        "WavyFlags.pos 0 1 2 3\n"
        "wavyflags.numflags 2\n"
        "WavyFlags.pos 0 1 2 3   # placed\n"
        "wavyflag.size 1 2\n"
        "wavyflags.enable yes\n"
        "wavyflags.flagtype 0 flag\n"
        "wavyflags.numflags\n"
        "wavyflagssize 1 2\n"
        "wavyflags.rot 1  2   3\n"
        "wavyflags.flagtype 1 BANNER\n";
    WavyFlags set;
    const std::vector<std::string> rejected = set.load(bytes(text), match_naming);
    // Refused lines come back in order with the blanks inside their arguments kept. A line without
    // arguments still ends in the joining blank.
    EXPECT_EQ(rejected, (std::vector<std::string>{"WavyFlags.pos 0 1 2 3", "wavyflag.size 1 2", "wavyflags.enable yes",
                                                  "wavyflags.numflags ", "wavyflagssize 1 2",
                                                  "wavyflags.rot 1  2   3"}));
    EXPECT_EQ(set.count, 2u);
    EXPECT_EQ(set.flags[0].position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_FALSE(set.flags[0].banner);
    EXPECT_TRUE(set.flags[1].banner);
    // A later load starts from empty slots.
    EXPECT_TRUE(set.load(bytes("wavyflags.enable FALSE\n"), match_naming).empty());
    EXPECT_EQ(set.count, 0u);
    EXPECT_EQ(set.flags[0].position, (std::array<float, 3>{0, 0, 0}));
    // The switch needs no slot, so it works with a count of 0.
    EXPECT_FALSE(set.enabled);
}

TEST(WavyFlags, CommandsAndTheirSlots) {
    WavyFlags set;
    struct Case {
        const char* args;
        std::uint32_t count;
    };
    // The last case leaves three slots in use, 0 to 2, which the checks below rely on: slot 3 is
    // the first one out of reach.
    for (const Case& c : {Case{"100", 64}, Case{"0x10", 16}, Case{"-1", 64}, Case{"3", 3}}) {
        EXPECT_TRUE(set.command("wavyflags.numflags", c.args, match_naming));
        EXPECT_EQ(set.count, c.count) << c.args;
    }
    EXPECT_TRUE(set.command("wavyflags.size", "4 5", match_naming));
    EXPECT_TRUE(set.command("wavyflags.size", "1.9 2 3", match_naming));
    EXPECT_EQ(set.flags[0].size, (std::array<float, 2>{4, 5}));
    EXPECT_EQ(set.flags[1].size, (std::array<float, 2>{2, 3}));
    // Slot 3 was not in use when the size for the whole set was given.
    EXPECT_EQ(set.flags[3].size, (std::array<float, 2>{0, 0}));
    EXPECT_FALSE(set.command("wavyflags.size", "3 2 3", match_naming));
    EXPECT_FALSE(set.command("wavyflags.size", "nope 2 3", match_naming));
    // NaN is cut to index 0, so this sizes the first slot rather than failing.
    EXPECT_TRUE(set.command("wavyflags.size", "NaN 7 7", match_naming));
    EXPECT_EQ(set.flags[0].size, (std::array<float, 2>{7, 7}));
    // "inf" and "nan" in any case are numbers; the long "infinity" is not.
    EXPECT_TRUE(set.command("wavyflags.rot", "0 -INF", match_naming));
    EXPECT_TRUE(set.command("wavyflags.rot", "0 nAn", match_naming));
    EXPECT_FALSE(set.command("wavyflags.rot", "0 infinity", match_naming));
    EXPECT_FALSE(set.command("wavyflags.rot", "0 -Infinity", match_naming));

    // Turns slots 0 to 2, which also replaces the NaN left in slot 0 above. The following rot then
    // sets slot 1 back alone.
    EXPECT_TRUE(set.command("wavyflags.winddir", "90", match_naming));
    EXPECT_TRUE(set.command("wavyflags.rot", "1 0", match_naming));
    EXPECT_EQ(set.flags[0].rotation, 90);
    EXPECT_EQ(set.flags[1].rotation, 0);
    EXPECT_EQ(set.flags[2].rotation, 90);
    EXPECT_EQ(set.flags[3].rotation, 0);

    // The prefix matches in any case, while the rest of the name keeps its own.
    EXPECT_TRUE(set.command("wavyflags.texture", "0 TEAM2_Scarf", match_naming));
    EXPECT_EQ(set.flags[0].texture, (FlagTexture{"Scarf", Group::Team2}));
    EXPECT_FALSE(set.command("wavyflags.texture", "9 Scarf", match_naming));

    EXPECT_TRUE(set.command("wavyflags.lighttransfer", "0.5", match_naming));
    // 2.7 is cut to slot 2, which then differs from the 0.5 given to the slots in use.
    EXPECT_TRUE(set.command("wavyflags.lighttransfer", "2.7 0.25", match_naming));
    EXPECT_EQ(set.flags[1].light, 0.5f);
    EXPECT_EQ(set.flags[2].light, 0.25f);
    EXPECT_TRUE(set.command("wavyflags.windparamsbanner", "1 2 3 4 5 6", match_naming));
    EXPECT_EQ(set.banner_wind, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    // Five numbers where six are needed, so no branch takes it.
    EXPECT_FALSE(set.command("wavyflags.windparams", "1 2 3 4 5", match_naming));
    EXPECT_FALSE(set.command("wavyflags", "1", match_naming));
    EXPECT_FALSE(set.command("wavyflags.unknown", "1", match_naming));
}

TEST(WavyFlags, TextureNames) {
    const FlagNaming plain{0, 0};
    EXPECT_EQ(texture("banner", plain), (FlagTexture{"Cwr_Banner", Group::Stadium}));
    // The prefix is removed even with teams off, and what remains is compared with "banner".
    EXPECT_EQ(texture("team1_banner", plain), (FlagTexture{"Cwr_Banner", Group::Stadium}));
    EXPECT_EQ(texture("banner", FlagNaming{0, 1}), (FlagTexture{"banner", Group::Stadium}));
    EXPECT_EQ(texture("Team1_Flag", match_naming), (FlagTexture{"Flag", Group::Team1}));
    EXPECT_EQ(texture("generic_X", match_naming), (FlagTexture{"X", Group::Stadium}));
    // The prefix alone is a name.
    EXPECT_EQ(texture("team1_", match_naming), (FlagTexture{"team1_", Group::Stadium}));
    EXPECT_STREQ(name(Group::Team2), "Team2");
}

TEST(WavyFlags, IntegerArguments) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // The result is the low 32 bits of a 64-bit value, so 2^63 - 1 gives all ones, while 2^32 and
    // -2^63 give 0. The positive 2^63 is out of range although its negative is not.
    const Case cases[] = {
        {"12", 12},
        {"+7", 7},
        {"-1", 0xFFFFFFFFu},
        {"0x1f", 31},
        {"0X-10", 0xFFFFFFF0u},
        {"9223372036854775807", 0xFFFFFFFFu},
        {"-9223372036854775808", 0},
        {"9223372036854775808", std::nullopt},
        {"0x100000000", 0},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"1.5", std::nullopt},
        {"-0x10", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(int_(c.text), c.value) << c.text;
}

TEST(WavyFlags, StripTriangles) {
    const std::vector<std::uint32_t> t = strip_triangles(48);
    ASSERT_EQ(t.size(), 46u * 3);
    EXPECT_EQ((std::vector<std::uint32_t>(t.begin(), t.begin() + 6)), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    // The last triangle is number 45, an odd one, so its first two corners are swapped.
    EXPECT_EQ((std::vector<std::uint32_t>(t.end() - 3, t.end())), (std::vector<std::uint32_t>{46, 45, 47}));
    EXPECT_TRUE(strip_triangles(1).empty());
    EXPECT_TRUE(strip_triangles(2).empty());
}

// Slot 0 is a pennant with the default wind and slot 1 a banner. The banner's wind must be given,
// because its amplitudes start at 0 and it would hang still.
WavyFlags two_flags() {
    WavyFlags set;
    const FlagNaming n = match_naming;
    set.command("wavyflags.numflags", "2", n);
    set.command("wavyflags.size", "4 2", n);
    set.command("wavyflags.pos", "0 3 1 5", n);
    set.command("wavyflags.pos", "1 -2 4 1", n);
    set.command("wavyflags.flagtype", "1 banner", n);
    set.command("wavyflags.windparamsbanner", "3 4 0.2 0.1 1 2", n);
    return set;
}

TEST(WavyFlags, StripEdgesStayStill) {
    const WavyFlags set = two_flags();
    for (double t : {0.0, 1.7, 10000.0}) {
        // The pole column has x 0, which cancels the wave there at any time; 10000 tries this with
        // a large phase.
        const Strip pennant = set.strip(0, t);
        EXPECT_EQ(pennant.positions[0][2], 0.0f) << t;
        EXPECT_EQ(pennant.positions[1][2], 0.0f) << t;
        const Strip banner = set.strip(1, t);
        for (std::size_t i = 0; i < columns; ++i) EXPECT_EQ(banner.positions[2 * i][2], 0.0f) << t;
        // Without this the still top edge would also pass for a banner that does not move at all.
        bool waves = false;
        for (std::size_t i = 0; i < columns; ++i) waves |= banner.positions[2 * i + 1][2] != 0.0f;
        EXPECT_TRUE(waves);
    }
    const Strip s = set.strip(0, 0);
    // Even entries are the top of a column and odd ones the bottom, so 46 is the top of the last
    // column and 2 the top of the second.
    EXPECT_EQ(s.uvs[46][0], 1.0f);
    EXPECT_EQ(s.uvs[2][0], 178.0f / 4096.0f);
    EXPECT_EQ(s.uvs[3][1], 1.0f);
    // Multiplies in the same order as the strip code, since another grouping could round
    // differently and fail an exact comparison.
    EXPECT_EQ(s.positions[46][0], 23 * (0.04347826f * 4));
    EXPECT_EQ(s.positions[0][1], 1.0f);
    EXPECT_EQ(s.positions[1][1], -1.0f);
}

TEST(WavyFlags, ZeroWidthPennantStaysFlat) {
    // Dividing by 0 or -0 gives an infinity, and so does 1e-39, whose reciprocal of 1e39 is above
    // the largest float. The three widths must take the flat path.
    for (const char* size : {"0 1", "-0 1", "1e-39 1"}) {
        WavyFlags set;
        set.command("wavyflags.numflags", "1", match_naming);
        ASSERT_TRUE(set.command("wavyflags.size", size, match_naming));
        const Strip s = set.strip(0, 1.7);
        for (const auto& p : s.positions) {
            EXPECT_EQ(p[2], 0.0f) << size;
            // Covers x and y as well, which do not use the reciprocal.
            for (float v : p) EXPECT_TRUE(std::isfinite(v)) << size;
        }
    }
}

TEST(WavyFlags, ModelOfAFlag) {
    WavyFlags set = two_flags();
    set.command("wavyflags.texture", "0 Scarf", match_naming);
    set.command("wavyflags.rot", "0 90", match_naming);
    set.command("wavyflags.pos", "0 1 2 3", match_naming);
    // The texture path is handed in whole and goes to the material as it is, while the material's
    // name comes from the flag.
    const zvk_assets::model::Model m = set.model(0, "stadium/Scarf.fsh", 0);
    EXPECT_EQ(m.name, "wavyflags/0");
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].name, "Scarf");
    EXPECT_EQ(m.materials[0].texture, "stadium/Scarf.fsh");
    EXPECT_EQ(m.materials[0].mode, 10 | (3 << 8));
    EXPECT_TRUE(m.materials[0].flag18);
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_TRUE(m.meshes[0].two_sided);
    EXPECT_FALSE(m.meshes[0].normals);
    EXPECT_EQ(m.meshes[0].indices.size(), 46u * 3);
    // The same constant and sign as in the code, so that the sixteen entries can be compared
    // exactly.
    const float a = 90.0f * -0.017453f;
    const std::array<float, 16> want{std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0,
                                     1, 2, 3, 1};
    EXPECT_EQ(m.transform, want);
    // Fixes the direction of the turn apart from the formula: at 90 degrees the flag's x axis
    // points to +z.
    EXPECT_NEAR(m.transform[2], 1.0f, 1e-6);
}

}  // namespace
}  // namespace zvk_render::flags
