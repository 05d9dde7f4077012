/*
 * Turns option text into typed values, with an empty optional as the answer to text that is
 * refused. The integer readers share one digit-checked template, and the floating readers add a
 * NaN or finiteness rule to zvk_core's parsers. The size and look-at readers cut their text into
 * pieces and hand each piece to those. Keywords are compared after ASCII lower-casing, and no
 * state is kept between calls.
 */
#include "zvk_game/program/option_values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game {

namespace {

template <class Int>
std::optional<Int> read_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // One plus is already gone, so "++5" fails on its second plus and "+" alone fails as empty.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    Int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With digits alone left, range is what can still fail: as a uint16_t "65535" passes and
    // "65536" is out of range.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::uint32_t> read_u32(std::string_view text) { return read_unsigned<std::uint32_t>(text); }
std::optional<std::uint16_t> read_u16(std::string_view text) { return read_unsigned<std::uint16_t>(text); }
std::optional<std::uint64_t> read_u64(std::string_view text) { return read_unsigned<std::uint64_t>(text); }
std::optional<double> read_f64(std::string_view text) {
    const auto value = zvk_core::parse_f64(text);
    if (value && std::isnan(*value)) return std::nullopt;
    return value;
}

std::optional<float> read_f32(std::string_view text) {
    const auto value = zvk_core::parse_f32(text);
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<Size> read_size(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = read_u32(text.substr(0, x));
    // The second half keeps any further "x", so "800x600x2" is refused by the digit check on
    // "600x2".
    const auto height = read_u32(text.substr(x + 1));
    // Nothing can be drawn with a side of 0.
    if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
    return Size{*width, *height};
}

std::optional<std::array<float, 3>> read_look_at(std::string_view text) {
    std::vector<float> numbers;
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a comma substr takes the whole rest, so the last piece is read before the loop
        // ends. "1, b, 2,3" loses "b" and still gives three numbers.
        if (auto number = read_f32(trim(text.substr(0, comma)))) numbers.push_back(*number);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (numbers.size() != 3) return std::nullopt;
    return std::array<float, 3>{numbers[0], numbers[1], numbers[2]};
}

std::optional<zvk_settings::WindowMode> read_window(std::string_view text) {
    const std::string lower = zvk_core::ascii_lower(text);
    if (lower == "windowed") return zvk_settings::WindowMode::Windowed;
    if (lower == "borderless") return zvk_settings::WindowMode::Borderless;
    if (lower == "fullscreen") return zvk_settings::WindowMode::Fullscreen;
    return std::nullopt;
}

std::optional<zvk_settings::Look> read_look(std::string_view text) {
    const std::string lower = zvk_core::ascii_lower(text);
    if (lower == "original") return zvk_settings::Look::Original;
    if (lower == "remastered" || lower == "remaster") return zvk_settings::Look::Remastered;
    return std::nullopt;
}

}  // namespace zvk_game
