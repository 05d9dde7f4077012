#pragma once
// Which font file draws which old font family, which families are gold or
// shadowed, and how families are scaled and slanted. Lists are laid one over
// the other on top of a built-in default.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_text/error.hpp"

namespace zvk_text {

using Colour = std::array<float, 3>;  // red, green, blue in 0..1

// Offsets and blur are fractions of the font's em size.
struct Shadow {
    float dx = 0.05f;
    float dy = 0.05f;
    float opacity = 0.85f;
    float blur = 0.02f;

    bool operator==(const Shadow&) const = default;
};

struct FontFiles {
    std::filesystem::path regular;
    std::optional<std::filesystem::path> italic;

    bool operator==(const FontFiles&) const = default;
};

struct FontList {
    std::vector<std::uint16_t> gold_sizes;
    std::vector<std::filesystem::path> fallbacks;
    std::unordered_map<std::string, FontFiles> faces;
    std::unordered_map<std::string, float> scales;
    std::unordered_map<std::string, float> slants;
    Shadow shadow;
    Colour gold_top{};
    Colour gold_bottom{};

    // The built-in list.
    static FontList defaults();
    // One list file over the default.
    static zvk_core::Result<FontList, Error> read(const std::filesystem::path& path);
    // Each file over what the earlier ones gave, in order; the first failing
    // file's error, naming its path.
    static zvk_core::Result<FontList, Error> read_layered(const std::vector<std::filesystem::path>& paths);
    // The lines of `text` applied onto `list`; file names are joined with
    // `folder` (absolute names stay as they are).
    static zvk_core::Result<FontList, Error> parse_onto(FontList list, std::string_view text,
                                                        const std::filesystem::path& folder);

    bool operator==(const FontList&) const = default;
};

// One "rrggbb" colour after any leading "#" characters.
std::optional<Colour> hex(std::string_view text);

}  // namespace zvk_text
