/*
 * Turns the mix script into a table of gains and answers lookups on it. read_mix decodes the
 * bytes, cuts each line into at most three words and keeps those that set a fader to a finite
 * number; the lookups then fall back to 1.0, so a missing script or name leaves the volume
 * unchanged.
 */
#include "zvk_game/audio/mix.hpp"

#include <cmath>
#include <vector>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game::audio {

namespace {

// Spelled out so the result does not depend on the locale, and so bytes above 127 are simply not
// blanks.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The first `n` blank-separated words of a line.
std::vector<std::string_view> words(std::string_view line, std::size_t n) {
    // The views point into the line, so they last only as long as its text.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (out.size() < n) {
        while (i < line.size() && is_space(line[i])) ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

Faders read_mix(std::span<const std::uint8_t> bytes) {
    // Must outlive the loop, since the lines and words are views into it; names are copied when
    // stored.
    const std::string text = zvk_core::utf8_lossy(bytes);
    Faders out;
    for (const std::string_view line : zvk_core::lines(text)) {
        const auto w = words(line, 3);
        if (w.size() < 3 || w[0] != "Audio.Mixingdesk.FaderSetValue") continue;
        const std::optional<float> value = zvk_core::parse_f32(w[2]);
        // A gain that is not finite would reach the mixer as NaN or inf.
        if (!value || !std::isfinite(*value)) continue;
        out.insert_or_assign(std::string(w[1]), *value);
    }
    return out;
}

float fader(const Faders& faders, std::string_view name) {
    const auto it = faders.find(name);
    return it == faders.end() ? 1.0f : it->second;
}

float fader_gain(const Faders& faders, std::string_view name, std::string_view group) {
    if (faders.empty()) return 1.0f;
    return fader(faders, name) * fader(faders, group);
}

}  // namespace zvk_game::audio
