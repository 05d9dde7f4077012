/*
 * Turns the texture groups of .gro text into Materials. add_groups() parses the bytes and hands
 * the lines of each stage to Stage::of_gro(), which splits them into words and passes wave forms
 * on to Wave::parse(). Unknown keywords are skipped and bad numbers become 0 through lenient(), so
 * one odd line does not cost the whole group.
 */
#include "zvk_game/fx/material.hpp"

#include <optional>
#include <variant>

#include "zvk_assets/groper.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/text_defs.hpp"
#include "zvk_game/fx/number.hpp"

namespace zvk_game::fx {
namespace {

using Words = std::vector<std::string_view>;

std::optional<std::string_view> word(const Words& w, std::size_t i) {
    if (i < w.size()) return w[i];
    return std::nullopt;
}

}  // namespace

Wave Wave::parse(std::span<const std::string_view> words) {
    if (words.empty()) return {};
    static constexpr std::string_view forms[] = {"sin", "triangle", "square", "sawtooth", "inversesawtooth"};
    Wave w;
    bool named = false;
    for (std::uint8_t i = 0; i < 5; ++i) {
        if (zvk_core::eq_ignore_ascii_case(words[0], forms[i])) {
            w.func = i;
            named = true;
        }
    }
    if (!named) return {};
    // Missing numbers count as 0: "square 1" gives base 1 and zero amplitude, phase and frequency.
    auto at = [&](std::size_t i) { return i < words.size() ? lenient(words[i]) : 0.0f; };
    w.base = at(1);
    w.amplitude = at(2);
    w.phase = at(3);
    w.frequency = at(4);
    w.present = true;
    return w;
}

Stage Stage::of_gro(std::span<const std::string> lines) {
    namespace z = zvk_core;
    Stage s;
    for (const std::string& line : lines) {
        Words w;
        for (std::string_view piece : zvk_formats::text_defs::split_words(line)) {
            // Brackets standing alone are dropped so the numbers keep their places: "rgbgen const
            // ( 0.5 0.25 0 )" has them at words 2, 3 and 4, just as without brackets.
            if (piece != "(" && piece != ")") w.push_back(piece);
        }
        if (w.empty()) continue;
        const std::string key = z::ascii_lower(w[0]);
        const std::size_t n = w.size();
        auto second_is = [&](std::string_view form) { return n >= 2 && z::eq_ignore_ascii_case(w[1], form); };
        // Valid only after second_is() has held, which proves there are at least two words to
        // skip.
        auto rest = [&] { return std::span<const std::string_view>(w).subspan(2); };
        if (key == "map" || key == "clampmap") {
            // A "map" without a name clears an earlier one, and add_groups() then leaves the stage
            // out.
            s.map = n >= 2 ? std::string(w[1]) : std::string();
            s.repeat = key == "map";
        } else if (key == "alphagen" && second_is("wave")) {
            s.alpha_wave = Wave::parse(rest());
        } else if (key == "tcmod" && second_is("rotate")) {
            s.rotate = lenient(word(w, 2));
        } else if (key == "tcmod" && second_is("scroll")) {
            s.scroll = {lenient(word(w, 2)), lenient(word(w, 3))};
        } else if (key == "tcmod" && second_is("stretch")) {
            s.stretch = Wave::parse(rest());
        } else if (key == "rgbgen" && second_is("const")) {
            // A missing channel is 1, but one that is present and unreadable is 0.
            for (std::size_t i = 0; i < 3; ++i) s.rgb[i] = 2 + i < n ? lenient(w[2 + i]) : 1.0f;
        } else if (key == "alphamode") {
            // An unknown or missing mode goes back to 2, the default, even after an earlier valid
            // line.
            s.blend = n >= 2 ? zvk_assets::groper::blend_of(w[1]).value_or(2) : 2;
        } else if (key == "depthwrite") {
            s.depth_write = true;
        }
    }
    return s;
}

void add_groups(GroupTable& table, std::span<const std::uint8_t> bytes) {
    namespace td = zvk_formats::text_defs;
    auto parsed = td::parse(td::Kind::Gro, bytes);
    if (!parsed) return;
    for (const td::GroStage& group : std::get<std::vector<td::GroStage>>(*parsed)) {
        Material m;
        for (const auto& lines : group.groups) {
            Stage stage = Stage::of_gro(lines);
            // Without a texture name there is nothing to draw.
            if (!stage.map.empty()) m.stages.push_back(std::move(stage));
        }
        // Stored even with no stages left, and as a whole: stages of an earlier group of this name
        // are not merged in.
        table.insert_or_assign(zvk_core::ascii_lower(group.name), std::move(m));
    }
}

}  // namespace zvk_game::fx
