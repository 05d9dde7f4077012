#include "zvk_render/custom.hpp"

#include <gtest/gtest.h>

namespace zvk_render::custom {
namespace {

TEST(Glob, PatternTable) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"water", "water", true},
        {"WATER", "Water", true},
        {"water", "waters", false},
        {"wat?r", "water", true},
        {"wat?r", "watr", false},
        {"?", "", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"*", "stadium/grass.fsh", true},
        {"stadium/*", "stadium/sub/grass.fsh", true},  // "*" crosses folders
        {"*.fsh", "root/Tex/Wood.FSH", true},
        {"*.fsh", "wood.fsh.png", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*ab", "aab", true},  // the "*" gives back what it took
        {"a**", "a", true},
        {"*a*", "bbb", false},
        {"a*", "*", false},
        {"*", "*", true},
        {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", true},  // ÉTÉ against été
        {"?t?", "\xc3\xa9t\xc3\xa9", true},  // "?" takes one character, not one byte
        // Final sigma counts as sigma on both sides: ΟΔΟΣ against οδος, and
        // a word that goes on after the capital Σ.
        {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "\xce\xbf\xce\xb4\xce\xbf\xcf\x82", true},
        {"\xce\x9f\xce\x94\xce\x9f\xce\xa3*", "\xce\x9f\xce\x94\xce\x9f\xce\xa3\xce\x91", true},
        {"\xce\xbf\xce\xb4\xce\xbf\xcf\x82?", "\xce\x9f\xce\x94\xce\x9f\xce\xa3\xce\x91", true},
        {"\xc4\xb0*", "i\xcc\x87stanbul", true},  // capital I with dot lowers to two characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(glob(c.pattern, c.text), c.matches) << c.pattern << " against " << c.text;
}

Shaders three_shaders() {
    Shaders s;
    s.materials.push_back({"a:shaders/water.wgsl", "", {"stadium/water*"}, {}});
    s.materials.push_back({"a:shaders/glow.wgsl", "", {"*glow*"}, {"Lamp?", "neon_*"}});
    s.materials.push_back({"b:shaders/any.wgsl", "", {}, {"*"}});
    return s;
}

TEST(MaterialFor, FirstMatchingShaderWinsOneBased) {
    const Shaders s = three_shaders();
    EXPECT_EQ(s.material_for("pool", std::string_view("stadium/Water01.fsh")), 1);
    EXPECT_EQ(s.material_for("LAMP1", std::nullopt), 2);
    EXPECT_EQ(s.material_for("neon_sign", std::string_view("stadium/water.fsh")), 1);
    EXPECT_EQ(s.material_for("grass", std::nullopt), 3);
    EXPECT_EQ(Shaders{}.material_for("grass", std::string_view("x")), 0);
}

TEST(MaterialFor, BackslashesInTheTexturePathReadAsSlashes) {
    Shaders s;
    s.materials.push_back({"a:shaders/water.wgsl", "", {"stadium/water*"}, {}});
    EXPECT_EQ(s.material_for("pool", std::string_view("STADIUM\\water.fsh")), 1);
    // Patterns are not rewritten: a backslash there is a plain character.
    s.materials[0].textures = {"stadium\\water*"};
    EXPECT_EQ(s.material_for("pool", std::string_view("stadium\\water.fsh")), 0);
}

TEST(MaterialFor, TexturePatternsNeedATexture) {
    Shaders s;
    s.materials.push_back({"a:shaders/t.wgsl", "", {"*"}, {"none"}});
    EXPECT_EQ(s.material_for("pool", std::nullopt), 0);
    EXPECT_EQ(s.material_for("pool", std::string_view("")), 1);
}

}  // namespace
}  // namespace zvk_render::custom
