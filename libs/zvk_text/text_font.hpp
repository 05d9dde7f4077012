#pragma once
// A vector font standing in for one old bitmap font: its line height, the
// advance of a character and the kerning of a pair, in the old front end's
// 512 x 512 layout units stretched to the window. Used on one thread: the
// measuring caches change behind const calls.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_text/error.hpp"
#include "zvk_text/faces.hpp"
#include "zvk_text/font_list.hpp"
#include "zvk_text/style.hpp"

namespace zvk_text {

namespace detail {
class FaceHandle;
}

struct Fill {
    enum class Kind { White, Gradient };
    Kind kind = Kind::White;
    Colour top{};     // at the cap height
    Colour bottom{};  // at the baseline

    bool operator==(const Fill&) const = default;
};

// Which face draws a character: 0 the primary, i the i-th fallback.
struct GlyphRef {
    std::size_t face = 0;
    std::uint32_t glyph = 0;
};

class TextFont {
public:
    // Nothing when the name has no style or the list no face line for its
    // family; an error when a face file does not load.
    static zvk_core::Result<std::optional<TextFont>, Error> create(const FontList& list, Faces& faces,
                                                                   std::string_view file,
                                                                   std::uint16_t line_height);

    TextFont(TextFont&&) noexcept;
    TextFont& operator=(TextFont&&) noexcept;
    ~TextFont();

    // The window's size in pixels (0 counts as 1); a new size empties the
    // measuring caches.
    void set_screen(std::uint32_t width, std::uint32_t height);
    std::uint32_t screen_width() const { return screen_width_; }
    std::uint32_t screen_height() const { return screen_height_; }

    std::optional<GlyphRef> glyph(std::uint16_t code) const;
    float advance_px(std::uint16_t code) const;
    std::int32_t advance(std::uint16_t code) const;
    // The kerning to add when `code` follows `previous`.
    std::int32_t kern(std::uint16_t code, std::uint16_t previous) const;

    // Every face in glyph-search order: the primary, then the fallbacks.
    const std::vector<std::shared_ptr<const Face>>& all_faces() const { return all_; }
    // Entries in the advance and kerning caches.
    std::size_t measured() const { return advances_.size() + kerns_.size(); }
    float primary_ascent() const;
    std::uint32_t primary_units_per_em() const;

    std::shared_ptr<const Face> primary;
    std::vector<std::shared_ptr<const Face>> fallbacks;
    Style style;
    Fill fill;
    std::optional<Shadow> shadow;
    float size = 0;   // em size in layout units
    float slant = 0;  // degrees; 0 is upright
    std::uint16_t line_height = 0;

private:
    TextFont();

    std::uint32_t screen_width_ = 1280;
    std::uint32_t screen_height_ = 720;
    std::vector<std::shared_ptr<const Face>> all_;
    // As all_; mutable because shaping for kerning rescales the primary's.
    mutable std::vector<detail::FaceHandle> handles_;
    mutable std::unordered_map<std::uint16_t, std::int32_t> advances_;
    mutable std::unordered_map<std::uint32_t, std::int32_t> kerns_;  // previous << 16 | code
};

}  // namespace zvk_text
