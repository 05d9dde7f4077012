/*
 * Turns the tool's environment text into values and pad presses, and mixer samples into 16-bit
 * ones. Lists are split at commas, and items that don't parse are dropped without an error. The
 * two press functions only write the words they concern, so the caller keeps one input from frame
 * to frame.
 */
#include "zvk_game/fe/screen_input.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "zvk_core/text.hpp"
#include "zvk_game/program/option_values.hpp"

namespace zvk_game::fe {

namespace {

// Splits at every ",".
std::vector<std::string_view> items(std::string_view text) {
    // Text with n commas gives n + 1 items, so empty text gives one empty item.
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t comma = text.find(',');
        out.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return out;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

std::optional<std::size_t> pad_word(std::string_view word) {
    constexpr std::pair<std::string_view, std::size_t> words[] = {{"Up", kUp},         {"Down", kDown},
                                                                  {"Left", kLeft},     {"Right", kRight},
                                                                  {"Choose", kChoose}, {"Cancel", kCancel}};
    for (const auto& [name, index] : words)
        if (name == word) return index;
    return std::nullopt;
}

std::vector<KeyPress> key_script(std::string_view text) {
    std::vector<KeyPress> out;
    for (std::string_view item : items(text)) {
        // Split at the first colon: "50:Down:x" asks for the word "Down:x" and is dropped.
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        const auto frame = read_u64(zvk_core::trim_white_space(item.substr(0, colon)));
        const auto word = pad_word(item.substr(colon + 1));
        if (frame && word) out.push_back({*frame, *word});
    }
    return out;
}

// Order counts: "2:Down,3:Down" keeps Down set at frame 3, but the reverse order would release it
// there.
void apply_key_script(std::span<const KeyPress> script, std::uint64_t frame, zvk_vrell::pad::Input& input) {
    for (const KeyPress& press : script) {
        if (press.frame == frame) input[press.word] = 1;
        else if (frame > 0 && press.frame == frame - 1) input[press.word] = 0;
    }
}

void boot_press(std::uint64_t frame, std::optional<std::uint64_t> until, zvk_vrell::pad::Input& input) {
    // Leaves the word as it is: with a limit of 36 the press of frame 35 stays down.
    if (until && frame >= *until) return;
    input[kChoose] = frame % 36 == 35 ? 1 : 0;
}

std::optional<std::uint64_t> boot_until(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return read_u64(*text);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> briefing(std::string_view text) {
    std::vector<std::uint32_t> numbers;
    for (std::string_view item : items(text)) {
        std::string bare;
        for (char c : item)
            if (!zvk_core::is_white_space(static_cast<unsigned char>(c))) bare += c;
        if (const auto n = read_u32(bare)) numbers.push_back(*n);
    }
    // Counts the numbers, not the items, so "2,x,3" passes.
    if (numbers.size() != 2) return std::nullopt;
    return std::pair{numbers[0], numbers[1]};
}

std::optional<float> blend_factor(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return read_f32(*text);
}

std::int16_t pcm_sample(float sample) {
    // NaN compares false both ways and so stays out of the clamp: silence.
    if (std::isnan(sample)) return 0;
    const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
    // 0.5 is 16383.5 and is cut towards zero to 16383.
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace zvk_game::fe
