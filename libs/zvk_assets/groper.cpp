/*
 * Parses the words of render-stage lines into small value types and computes a texture-coordinate
 * transform from them for a given time. Stage::of and Render::of read the same block
 * independently. Stage::of builds the frame list and a list of operations through tcmod and
 * Wave::parse, and Stage::uv later turns each operation into a matrix and multiplies them in line
 * order. Render::of picks the single drawn stage and folds its lines into blend, alpha test and
 * depth flags. No state is shared between calls.
 */
#include "zvk_assets/groper.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/text_defs.hpp"

namespace zvk_assets::groper {

namespace {

using Words = std::vector<std::string_view>;

// Position k + 1 is the blend name's number.
constexpr std::array<std::string_view, 20> kBlendNames{
    "COPYRGB",          "SRCALPHA",          "SRCALPHA_KEEP",      "COPYALPHA",
    "DESTALPHA",        "DESTALPHA_KEEP",    "SRCALPHA_ADD",       "DESTALPHA_ADD",
    "SRCALPHA_SUB",     "DESTALPHA_SUB",     "SRCDEST_5050",       "SRCALPHA_ADD_KEEP",
    "DESTALPHA_ADD_KEEP", "COPYRGB_KEEP",    "SRCINVALPHA",        "SRCINVALPHA_KEEP",
    "DESTINVALPHA",     "DESTINVALPHA_KEEP", "SRCALPHA_LIGHTMAP",  "SRCALPHA_LIGHTMAP_KEEP",
};

bool same_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[k]) != lower(b[k])) return false;
    }
    return true;
}

// A missing word and an unreadable one both give 0, so callers may ask for positions past the end.
// "tcmod scale 2" therefore gets scale_v = 0, not 1.
float number(const Words& words, std::size_t k) {
    if (k >= words.size()) return 0;
    return zvk_core::parse_f32(words[k]).value_or(0.0f);
}

std::optional<std::int32_t> parse_i32(std::string_view word) {
    // std::from_chars takes a leading minus but no plus, so the plus is removed by hand. Without
    // the second check "+-1" would then be read as -1.
    if (!word.empty() && word[0] == '+') {
        word.remove_prefix(1);
        if (!word.empty() && word[0] == '-') return std::nullopt;
    }
    std::int32_t value = 0;
    const char* end = word.data() + word.size();
    const auto r = std::from_chars(word.data(), end, value);
    // The whole word must be consumed, so "1.5" gives none rather than 1. Values outside 32 bits
    // give none through r.ec.
    if (word.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return value;
}

// Large values saturate but negative ones keep their low eight bits: 300 gives 255, while -4 gives
// 252.
std::uint8_t reference_byte(std::int64_t n) {
    if (n > 255) return 255;
    return static_cast<std::uint8_t>(n & 0xFF);
}

std::optional<WaveFunc> wave_func_of(std::string_view name) {
    const std::string lower = zvk_core::ascii_lower(name);
    if (lower == "sin") return WaveFunc::Sin;
    if (lower == "square") return WaveFunc::Square;
    if (lower == "triangle") return WaveFunc::Triangle;
    if (lower == "sawtooth" || lower == "saw") return WaveFunc::Sawtooth;
    if (lower == "inversesawtooth" || lower == "inverse_sawtooth" || lower == "saw_inv") return WaveFunc::InverseSawtooth;
    if (lower == "noise" || lower == "turb") return WaveFunc::Noise;
    return std::nullopt;
}

// Into [0, 1): the remainder keeps the sign of x, so negatives move up by one.
float wrap(float x) {
    const float r = std::fmod(x, 1.0f);
    return r < 0 ? r + 1.0f : r;
}

float noise_at(float j) {
    // The result depends on j alone, so the same lattice point gives the same value in every
    // frame. At j = 0 the sine is 0 and the result is -1.
    const float h = std::sin(12.9898f * j) * 43758.547f;
    return 2.0f * (h - std::trunc(h)) - 1.0f;
}

Words without_parens(std::string_view line) {
    Words words;
    for (std::string_view w : zvk_formats::text_defs::split_words(line)) {
        if (w != "(" && w != ")") words.push_back(w);
    }
    return words;
}

std::optional<Wave> wave_from(const Words& words, std::size_t first) {
    // The check must come before subspan, whose offset may not exceed the size of the span.
    if (first >= words.size()) return std::nullopt;
    return Wave::parse(std::span<const std::string_view>(words).subspan(first));
}

// The operation of one tcmod line, or none.
std::optional<UvOp> tcmod(const Words& w) {
    // The caller must have checked that w holds at least two words; Stage::of does so before
    // calling.
    const std::string op = zvk_core::ascii_lower(w[1]);
    if (op == "scroll") return Scroll{number(w, 2), number(w, 3)};
    if (op == "scale") return Scale{number(w, 2), number(w, 3)};
    if (op == "rotate") return Rotate{number(w, 2)};
    if (op == "stretch" || op == "stretch_u" || op == "stretch_v") {
        const auto wave = wave_from(w, 2);
        if (!wave) return std::nullopt;
        // Each flag excludes the opposite suffix, so plain "stretch" sets both axes and
        // "stretch_u" sets on_u alone.
        return Stretch{*wave, op != "stretch_v", op != "stretch_u"};
    }
    if (op == "turb") {
        if (w.size() > 2 && zvk_core::parse_f32(w[2])) {
            const auto wave = wave_from(w, 2);
            if (!wave) return std::nullopt;
            return Turb{*wave, true, true};
        }
        // This gives none when there are fewer than four words, which also keeps the read of w[2]
        // below in range. An axis word other than "u" or "v" selects both axes.
        const auto wave = wave_from(w, 3);
        if (!wave) return std::nullopt;
        const std::string axis = zvk_core::ascii_lower(w[2]);
        return Turb{*wave, axis != "v", axis != "u"};
    }
    return std::nullopt;
}

using Affine = std::array<float, 6>;

// o x m: the new operation applies after those before it.
Affine then(const Affine& o, const Affine& m) {
    // The six numbers are the top two rows of a 3x3 matrix whose last row is 0 0 1. With o scaling
    // by 2 and m scrolling u by 0.25, the u offset becomes 2 * 0.25 + 0 = 0.5, so the earlier
    // scroll is scaled too.
    return {o[0] * m[0] + o[1] * m[3],        o[0] * m[1] + o[1] * m[4],
            o[0] * m[2] + o[1] * m[5] + o[2], o[3] * m[0] + o[4] * m[3],
            o[3] * m[1] + o[4] * m[4],        o[3] * m[2] + o[4] * m[5] + o[5]};
}

Affine matrix_of(const UvOp& op, float t) {
    // Whole texture widths are dropped from the offset, so it stays small however large t grows:
    // speed 0.5 at 3 seconds gives 1.5, wrapped to 0.5.
    if (const auto* s = std::get_if<Scroll>(&op)) return {1, 0, wrap(s->speed_u * t), 0, 1, wrap(s->speed_v * t)};
    if (const auto* s = std::get_if<Scale>(&op)) return {s->scale_u, 0, 0, 0, s->scale_v, 0};
    if (const auto* r = std::get_if<Rotate>(&op)) {
        const float theta = -r->speed * t * 0.017453292f;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        // The two offsets keep the texture centre (0.5, 0.5) fixed. At speed 90 and t = 1, c is
        // about 0 and s is -1, so the offsets are 0 and 1, and (1, 0.5) moves to (0.5, 0).
        return {c, -s, 0.5f - 0.5f * c + 0.5f * s, s, c, 0.5f - 0.5f * s - 0.5f * c};
    }
    if (const auto* s = std::get_if<Stretch>(&op)) {
        const float v = s->wave.value(t);
        // The coordinates are scaled by the inverse of the wave, so a wave of 2 gives 0.5. Close
        // to zero the factor falls back to 1 to avoid a huge or infinite scale.
        const float k = std::fabs(v) > 0.0001f ? 1.0f / v : 1.0f;
        const float su = s->on_u ? k : 1.0f;
        const float sv = s->on_v ? k : 1.0f;
        return {su, 0, 0.5f - 0.5f * su, 0, sv, 0.5f - 0.5f * sv};
    }
    // Turb is the one alternative left here. A type added to UvOp needs its own branch above, or
    // std::get throws std::bad_variant_access.
    const auto& turb = std::get<Turb>(op);
    const float v = turb.wave.value(t);
    return {1, 0, turb.on_u ? v : 0.0f, 0, 1, turb.on_v ? v : 0.0f};
}

std::string first_word_lower(std::string_view line) {
    const auto words = zvk_formats::text_defs::split_words(line);
    return words.empty() ? std::string() : zvk_core::ascii_lower(words[0]);
}

bool is_depth_fill(const std::vector<std::string>& stage) {
    for (const std::string& line : stage) {
        if (first_word_lower(line) == "zfill") return true;
    }
    return false;
}

// alpha_test and alpha_ref from the words of one alphafunc line.
void alpha_func(const Words& w, Render& r) {
    // Cleared first, so the last alphafunc line decides alone, even when it names an unknown mode
    // or lacks a readable number.
    r.alpha_test = false;
    const std::string mode = zvk_core::ascii_lower(w[1]);
    const auto set = [&](std::int64_t ref) {
        r.alpha_test = true;
        r.alpha_ref = reference_byte(ref);
    };
    if (mode == "gt0") {
        set(1);
    } else if (mode == "ge128") {
        set(129);
    } else if (mode == "testenable") {
        set(192);
    } else if (mode == "gequal" || mode == "greater") {
        const auto n = w.size() > 2 ? parse_i32(w[2]) : std::nullopt;
        // "gequal" clears the lowest bit and "greater" sets it: 201 becomes 200 and 64 becomes 65.
        // The clamp to a byte comes afterwards in reference_byte.
        if (n) set(mode == "gequal" ? (std::int64_t{*n} & ~std::int64_t{1}) : (std::int64_t{*n} | 1));
    }
}

}  // namespace

std::optional<std::uint8_t> blend_of(std::string_view name) {
    for (std::size_t k = 0; k < kBlendNames.size(); ++k) {
        if (same_ascii_nocase(name, kBlendNames[k])) return static_cast<std::uint8_t>(k + 1);
    }
    return std::nullopt;
}

std::optional<Wave> Wave::parse(std::span<const std::string_view> words) {
    if (words.empty()) return std::nullopt;
    const auto func = wave_func_of(words[0]);
    if (!func) return std::nullopt;
    const Words w(words.begin(), words.end());
    return Wave{*func, number(w, 1), number(w, 2), number(w, 3), number(w, 4)};
}

float Wave::value(float t) const {
    // The position within the current cycle, used by all the shapes except Noise, which would jump
    // at each wrap and so works from the unwrapped sum.
    const float x = wrap(phase + frequency * t);
    float y = 0;
    switch (func) {
        case WaveFunc::Sin:
            y = std::sin(2.0f * std::numbers::pi_v<float> * x);
            break;
        case WaveFunc::Square:
            y = x < 0.5f ? 1.0f : -1.0f;
            break;
        case WaveFunc::Triangle:
            // Starts at 0, peaks at 1 for x = 0.25, reaches -1 at 0.75 and returns to 0; x = 0.875
            // gives 3.5 - 4 = -0.5.
            y = x < 0.25f ? 4.0f * x : x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f;
            break;
        case WaveFunc::Sawtooth:
            y = x;
            break;
        case WaveFunc::InverseSawtooth:
            y = 1.0f - x;
            break;
        case WaveFunc::Noise: {
            const float p = phase * 7.0f + frequency * t;
            const float k = std::floor(p);
            const float f = p - k;
            // Smoothstep weight between the lattice values at k and k + 1; its slope is zero at
            // both ends, so neighbouring segments join without a kink. For p = 1.9, f is 0.9 and s
            // is 0.81 * 1.2 = 0.972.
            const float s = f * f * (3.0f - 2.0f * f);
            const float n0 = noise_at(k);
            y = n0 + s * (noise_at(k + 1.0f) - n0);
            break;
        }
    }
    return base + amplitude * y;
}

std::optional<Stage> Stage::of(Stages stages) {
    for (const std::vector<std::string>& lines : stages) {
        // A fresh Stage for each list of lines, so operations from a stage without frames are not
        // carried into the next.
        Stage stage;
        for (const std::string& line : lines) {
            const Words w = without_parens(line);
            if (w.empty()) continue;
            const std::string key = zvk_core::ascii_lower(w[0]);
            if ((key == "map" || key == "clampmap") && w.size() >= 2) {
                // Replaces frames from earlier lines but leaves the rate of an earlier animmap as
                // it was. The words are views, so the names are copied into strings that the Stage
                // owns.
                stage.frames = {std::string(w[1])};
            } else if (key == "animmap" && w.size() >= 3) {
                stage.rate = number(w, 1);
                stage.frames.assign(w.begin() + 2, w.end());
            } else if (key == "tcmod" && w.size() >= 2) {
                if (auto op = tcmod(w)) stage.ops.push_back(*op);
            }
        }
        if (stage.frames.empty()) continue;
        // The first stage with frames settles the result: if it is plain, later stages are not
        // looked at, even if they are animated.
        if (stage.frames.size() == 1 && stage.ops.empty()) return std::nullopt;
        return stage;
    }
    return std::nullopt;
}

std::array<float, 6> Stage::uv(float t) const {
    Affine m{1, 0, 0, 0, 1, 0};
    // Each new matrix goes on the left, so the first line of the block acts on the coordinates
    // first. Without operations the identity is returned.
    for (const UvOp& op : ops) m = then(matrix_of(op, t), m);
    return m;
}

std::optional<Render> Render::of(Stages stages) {
    const std::vector<std::string>* drawn = nullptr;
    std::size_t drawn_count = 0;
    Render r;
    for (const auto& stage : stages) {
        if (is_depth_fill(stage)) {
            r.zfill = true;
        } else {
            drawn = &stage;
            ++drawn_count;
        }
    }
    // Also guards the dereference below, since drawn is null when the count is 0.
    if (drawn_count != 1) return std::nullopt;
    for (const std::string& line : *drawn) {
        const Words w = zvk_formats::text_defs::split_words(line);
        if (w.empty()) continue;
        const std::string key = zvk_core::ascii_lower(w[0]);
        if (key == "alphamode" && w.size() >= 2) {
            // Positions 1 to 18 are stored as they are, while 19 and 20 become 20 and 21, so the
            // stored number 19 does not occur. An unknown name keeps the blend set before it.
            if (const auto p = blend_of(w[1])) r.blend = *p <= 18 ? *p : static_cast<std::uint8_t>(*p + 1);
        } else if (key == "alphafunc" && w.size() >= 2) {
            alpha_func(w, r);
        } else if (key == "depthwrite") {
            // The keyword alone clears the flag; words after it are not read.
            r.no_depth_write = false;
        }
    }
    return r;
}

}  // namespace zvk_assets::groper
