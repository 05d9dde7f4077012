/*
 * Turns the text of a console script into `Tunings` fields. `load` starts from the defaults and
 * hands the file's bytes to `apply`, which decodes them and passes the lines in order to
 * `apply_line`. That function drops the comment, takes the first two words, checks the prefix and
 * parses the number before it looks for the field. A line that fails at one of these steps changes
 * nothing, and a later line for the same key overwrites an earlier one.
 */
#include "zvk_game/flyer/tunings.hpp"

#include <string>
#include <string_view>

#include "zvk_core/cast.hpp"
#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/text_scan.hpp"

namespace zvk_game::flyer {

namespace {

constexpr std::string_view kPrefix = "AnimCtrl.";

// Ties a script key to a member of `Tunings`, so one loop can set whichever float field a line
// names.
struct FloatKey {
    std::string_view name;
    float Tunings::*field;
};

// A float field without a row here can't be set from the script. `ANIM_EVENT_BLEND_TIME_MS` is
// absent because it is an integer and doesn't fit the member pointer type; `apply_line` handles
// it.
constexpr FloatKey kFloatKeys[] = {
    {"BlendHairSwishValueUD", &Tunings::BlendHairSwishValueUD},
    {"BlendHairSwishValueLR", &Tunings::BlendHairSwishValueLR},
    {"BlendBroomSwishValueUD", &Tunings::BlendBroomSwishValueUD},
    {"BlendBroomSwishValueLR", &Tunings::BlendBroomSwishValueLR},
    {"BlendHairDamping", &Tunings::BlendHairDamping},
    {"BlendBroomDamping", &Tunings::BlendBroomDamping},
    {"FLYING_POSITION_EARLY_FADE_TIME_MS", &Tunings::FLYING_POSITION_EARLY_FADE_TIME_MS},
    {"FLYING_POSITION_BLEND_FACTOR_VELOCITY", &Tunings::FLYING_POSITION_BLEND_FACTOR_VELOCITY},
    {"BANKING_BLEND_FACTOR_VELOCITY", &Tunings::BANKING_BLEND_FACTOR_VELOCITY},
    {"FLYING_POSITION_BLEND_FACTOR_OVERRIDE", &Tunings::FLYING_POSITION_BLEND_FACTOR_OVERRIDE},
    {"FLYING_POSITION_BLEND_FACTOR_VELOCITY_DAMPER", &Tunings::FLYING_POSITION_BLEND_FACTOR_VELOCITY_DAMPER},
    {"BANKING_ROLL_FACTOR", &Tunings::BANKING_ROLL_FACTOR},
    {"BOOST_VEL_FACTOR", &Tunings::BOOST_VEL_FACTOR},
    {"MIN_BRAKING_VEL_FACTOR", &Tunings::MIN_BRAKING_VEL_FACTOR},
    {"MIN_BRAKING_DECCEL", &Tunings::MIN_BRAKING_DECCEL},
    {"ANIM_GLOBAL_PLAYBACK_SPEED", &Tunings::ANIM_GLOBAL_PLAYBACK_SPEED},
    {"ANIM_COORD_SCALING_FACTOR", &Tunings::ANIM_COORD_SCALING_FACTOR},
};

// The first two words of a line, split at Unicode white space.
struct Words {
    // Both views point into the scanned line, so they must not outlive its text.
    std::string_view key;
    std::string_view value;
    bool two = false;
};

Words first_two(std::string_view line) {
    Words out;
    std::string_view* slots[] = {&out.key, &out.value};
    std::size_t found = 0;
    std::size_t i = 0;
    // Reports the byte length of the character as well, so the scan steps over whole UTF-8
    // characters and doesn't stop inside one.
    const auto space_at = [&](std::size_t at, std::size_t& length) {
        const auto cp = zvk_formats::text_scan::code_point_at(line, at);
        length = cp.len;
        return zvk_formats::text_scan::regex_space(cp.c);
    };
    while (i < line.size() && found < 2) {
        std::size_t length = 1;
        if (space_at(i, length)) {
            i += length;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !space_at(i, length)) i += length;
        *slots[found++] = line.substr(start, i - start);
    }
    out.two = found == 2;
    return out;
}

void apply_line(Tunings& t, std::string_view line) {
    // The cut comes before the split into words, so "KEY#2" is left with a key and no value.
    // Without a '#', `find` gives `npos` and the whole line stays.
    line = line.substr(0, line.find('#'));
    const Words words = first_two(line);
    if (!words.two || words.key.substr(0, kPrefix.size()) != kPrefix) return;
    const auto value = zvk_core::parse_f32(words.value);
    if (!value) return;
    const std::string_view name = words.key.substr(kPrefix.size());
    if (name == "ANIM_EVENT_BLEND_TIME_MS") {
        // The fraction is dropped and values out of range stop at the type's limits: 250.9 gives
        // 250 and 1e12 gives 2147483647.
        t.ANIM_EVENT_BLEND_TIME_MS = zvk_core::saturating_cast<std::int32_t>(*value);
        return;
    }
    for (const FloatKey& key : kFloatKeys) {
        if (key.name == name) {
            t.*key.field = *value;
            return;
        }
    }
}

}  // namespace

Tunings Tunings::load(const zvk_assets::vfs::Vfs& vfs) {
    Tunings t;
    if (auto bytes = vfs.read("root/CLI/AnimCtrl.cli")) t.apply(**bytes);
    return t;
}

void Tunings::apply(std::span<const std::uint8_t> text) {
    // The line views point into `decoded`, so it has to live until the loop ends. Invalid bytes
    // become replacement characters, which spoil the word they are in but not the other lines.
    const std::string decoded = zvk_core::utf8_lossy(text);
    for (const std::string_view line : zvk_core::lines(decoded)) apply_line(*this, line);
}

}  // namespace zvk_game::flyer
