#pragma once
// The cloth flags round a stadium: banners hanging from their top edge and
// pennants fixed at their pole, placed by the stadium's flag definition and
// waved every frame by rewriting each flag's strip of 24 columns.
//
// Threads: a set is loaded once and then only read; reads may come from any
// one thread at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/model.hpp"

namespace zvk_render::flags {

// Which texture set a flag's texture comes from.
enum class Group : std::uint8_t { Stadium = 0, Team1 = 1, Team2 = 2 };
const char* name(Group group);

struct FlagTexture {
    std::string name;
    Group group = Group::Stadium;
    bool operator==(const FlagTexture&) const = default;
};

struct Flag {
    std::optional<FlagTexture> texture;
    std::array<float, 3> position{};  // a pennant's pole side, a banner's top middle
    float rotation = 0;               // degrees about the vertical axis
    std::array<float, 2> size{};      // width, height
    float light = 0;
    bool banner = false;
};

struct FlagNaming {
    std::uint32_t teams = 0;       // nonzero: a team prefix chooses the group
    std::uint8_t keep_banner = 0;  // nonzero: a plain banner name stays
};

inline constexpr std::size_t slot_count = 64;
inline constexpr std::size_t columns = 24;

struct Strip {
    std::array<std::array<float, 3>, 2 * columns> positions{};  // top then bottom of each column
    std::array<std::array<float, 2>, 2 * columns> uvs{};
};

struct WavyFlags {
    std::array<Flag, slot_count> flags{};
    std::uint32_t count = 0;  // slots the definition uses
    // speed 1, speed 2, frequency 1, frequency 2, amplitude 1, amplitude 2
    std::array<float, 6> wind{10, 15, 1.0f / 6.0f, 1.0f / 17.0f, 1, 3};
    std::array<float, 6> banner_wind{};
    float wind_dir = 0;  // degrees
    bool enabled = true;

    // Empties the slots (the winds, direction and switch stay), runs the
    // definition and gives each line not accepted: its word, a blank and its
    // argument text, as written.
    std::vector<std::string> load(std::span<const std::uint8_t> definition, const FlagNaming& naming);
    bool command(std::string_view word, std::string_view args, const FlagNaming& naming);

    // index below 64.
    Strip strip(std::size_t index, double t) const;
    zvk_assets::model::Mesh mesh(std::size_t index, double t) const;
    zvk_assets::model::Model model(std::size_t index, const std::string& texture_file, double t) const;
};

FlagTexture texture(std::string_view name, const FlagNaming& naming);
// The definition's integer argument (`int` is taken by the language):
// decimal, or "0x" then hexadecimal, each with an optional sign, within the
// 64-bit signed range; its low 32 bits.
std::optional<std::uint32_t> int_(std::string_view text);
std::vector<std::uint32_t> strip_triangles(std::uint32_t n);

}  // namespace zvk_render::flags
