#pragma once
// Render-stage definitions (.gro blocks) turned into what the renderer
// needs: a `Stage` (texture frames and texture-coordinate animation) and a
// `Render` (blend, alpha test, depth flags). Unknown keywords and numbers
// that do not parse are passed over; nothing here fails.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zvk_assets::groper {

// The stages of one block, each the list of its line texts.
using Stages = std::span<const std::vector<std::string>>;

enum class WaveFunc : std::uint8_t { Sin = 0, Square = 1, Triangle = 2, Sawtooth = 3, InverseSawtooth = 4, Noise = 5 };

struct Wave {
    WaveFunc func = WaveFunc::Sin;
    float base = 0;
    float amplitude = 0;
    float phase = 0;
    float frequency = 0;
    bool operator==(const Wave&) const = default;

    // func base amplitude phase frequency; none when the function has no name.
    static std::optional<Wave> parse(std::span<const std::string_view> words);
    float value(float t) const;
};

struct Scroll {
    float speed_u = 0, speed_v = 0;  // texture widths per second
    bool operator==(const Scroll&) const = default;
};
struct Scale {
    float scale_u = 0, scale_v = 0;
    bool operator==(const Scale&) const = default;
};
struct Rotate {
    float speed = 0;  // degrees per second
    bool operator==(const Rotate&) const = default;
};
struct Stretch {
    Wave wave;
    bool on_u = true, on_v = true;
    bool operator==(const Stretch&) const = default;
};
struct Turb {
    Wave wave;
    bool on_u = true, on_v = true;
    bool operator==(const Turb&) const = default;
};
using UvOp = std::variant<Scroll, Scale, Rotate, Stretch, Turb>;

struct Stage {
    std::vector<std::string> frames;  // as written
    std::vector<UvOp> ops;            // in line order
    float rate = 0;                   // frames per second of an animated texture
    bool operator==(const Stage&) const = default;

    // None for a plain texture (one frame, no operation) or a block without frames.
    static std::optional<Stage> of(Stages stages);

    // The transform at `t` seconds as a, b, c, d, e, f:
    // u' = a u + b v + c, v' = d u + e v + f.
    std::array<float, 6> uv(float t) const;
};

struct Render {
    bool alpha_test = false;
    std::uint8_t alpha_ref = 0;  // meaningless while alpha_test is false
    bool no_depth_write = true;
    bool zfill = false;  // the block also has a depth-fill stage
    std::uint8_t blend = 14;
    bool operator==(const Render&) const = default;

    // None unless the block has exactly one drawn (non-depth-fill) stage.
    static std::optional<Render> of(Stages stages);
};

// Position (1..20) of a blend name in the blend table, any letter case.
std::optional<std::uint8_t> blend_of(std::string_view name);

}  // namespace zvk_assets::groper
