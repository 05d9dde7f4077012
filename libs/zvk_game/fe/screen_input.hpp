#pragma once
// What the `screen` tool reads from its environment each run or frame: the
// key script of ZVK_PADS with the automatic Choose presses of a boot, the
// boot limit, the briefing of ZVK_FE_BRIEF and the blend of ZVK_FE_BLEND;
// and the 16-bit samples of its speech recording.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_vrell/pad.hpp"

namespace zvk_game::fe {

// The first pad's input words the tools press.
inline constexpr std::size_t kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kChoose = 4, kCancel = 7;

// "Up", "Down", "Left", "Right", "Choose" or "Cancel", letter case as written.
std::optional<std::size_t> pad_word(std::string_view word);

struct KeyPress {
    std::uint64_t frame = 0;
    std::size_t word = 0;
    bool operator==(const KeyPress&) const = default;
};

// Items "FRAME:WORD" separated by ","; FRAME a whole number (blanks around
// it and one "+" allowed), WORD the rest exactly. Other items are left out.
std::vector<KeyPress> key_script(std::string_view text);

// Each press sets its word at its frame and releases it at the next, in
// the script's order.
void apply_key_script(std::span<const KeyPress> script, std::uint64_t frame, zvk_vrell::pad::Input& input);

// A booted run presses Choose every 36 frames (at frame 35, 71, ...) until
// `until`; from then on Choose is left alone.
void boot_press(std::uint64_t frame, std::optional<std::uint64_t> until, zvk_vrell::pad::Input& input);

// ZVK_BOOT_UNTIL: a whole number with an optional "+"; else no limit.
std::optional<std::uint64_t> boot_until(std::optional<std::string_view> text);

// ZVK_FE_BRIEF: exactly two whole numbers below 2^32 among the items
// separated by "," (blanks removed, other items skipped).
std::optional<std::pair<std::uint32_t, std::uint32_t>> briefing(std::string_view text);

// ZVK_FE_BLEND as a finite 32-bit float; "nan", "inf" and other text are
// no blend.
std::optional<float> blend_factor(std::optional<std::string_view> text);

// A mixer sample as a 16-bit one: limited to -1..1, times 32767, cut.
std::int16_t pcm_sample(float sample);

}  // namespace zvk_game::fe
