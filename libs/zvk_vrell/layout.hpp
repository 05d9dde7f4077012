#pragma once
// Text layout: wraps a front-end text (16-bit units mixing characters with
// control codes) to a box, applies alignment and tab stops, and turns colour
// and icon codes into separate segments and placed icons. Keeps no state.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zvk_formats::ffn {
struct Ffn;
}

namespace zvk_vrell::layout {

// How text is measured: the old bitmap fonts and the vector fonts answer it.
struct Metrics {
    virtual ~Metrics() = default;
    virtual std::int32_t advance(std::uint16_t code) const = 0;
    // Added to `current`'s advance when `previous` stands before it.
    virtual std::int32_t kern(std::uint16_t current, std::uint16_t previous) const = 0;
    virtual std::int32_t line_height() const = 0;
};

// An old bitmap font seen as Metrics; borrows the font.
struct FfnMetrics final : Metrics {
    const zvk_formats::ffn::Ffn& font;
    explicit FfnMetrics(const zvk_formats::ffn::Ffn& f) : font(f) {}
    std::int32_t advance(std::uint16_t code) const override;
    std::int32_t kern(std::uint16_t current, std::uint16_t previous) const override;
    std::int32_t line_height() const override;
};

inline constexpr std::uint32_t kStartCentred = 0x2, kStartRight = 0x4;
inline constexpr std::uint16_t kNoStop = 0xFFFF;
inline constexpr std::size_t kMaxMarks = 16;

struct Params {
    std::array<std::uint16_t, 8> tabs{kNoStop, kNoStop, kNoStop, kNoStop, kNoStop, kNoStop, kNoStop, kNoStop};
    std::uint32_t flags = 0;
    float wrap_allowance = 0.0f;  // added to the measured width in the wrap test
    float icon_drop = 0.0f;       // added to placed icons' y
    std::uint16_t wrap_width = 0;
};

// The width of an icon, or nothing when there is no such icon.
using IconLookup = std::function<std::optional<float>(std::uint32_t id)>;

struct Line {
    std::uint32_t coloured = 0;
    std::array<float, 4> colour{};
    float x = 0.0f;
    float y = 0.0f;
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    bool operator==(const Line&) const = default;
};

struct Placed {
    std::uint32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Placed&) const = default;
};

struct Layout {
    std::vector<Line> lines;  // reading order
    std::vector<Placed> placed;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

// Texts longer than 65,535 units are laid out up to that unit.
Layout layout(std::span<const std::uint16_t> text, const Metrics& font, const IconLookup& icons, const Params& params);

}  // namespace zvk_vrell::layout
