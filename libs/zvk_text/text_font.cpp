/*
 * Builds a vector font from an old font's name and measures characters and pairs with it. Creation
 * resolves the name through the list, loads the faces, opens one handle for each and derives the
 * em size. Measuring searches those handles in order, works in pixels and divides back to layout
 * units, so results hold for one window size and the caches are emptied when it changes.
 */
#include "zvk_text/text_font.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_core/cast.hpp"
#include "zvk_text/face_handle.hpp"

namespace zvk_text {
namespace {

bool is_surrogate(std::uint16_t code) { return code >= 0xd800 && code <= 0xdfff; }

// std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
std::int32_t nearest_i32(double v) { return zvk_core::saturating_cast<std::int32_t>(std::round(v)); }

}  // namespace

// Defined here because the header only declares FaceHandle, and a vector of it needs the whole
// type to be moved or destroyed.
TextFont::TextFont() = default;
TextFont::TextFont(TextFont&&) noexcept = default;
TextFont& TextFont::operator=(TextFont&&) noexcept = default;
TextFont::~TextFont() = default;

zvk_core::Result<std::optional<TextFont>, Error> TextFont::create(const FontList& list, Faces& faces,
                                                                  std::string_view file,
                                                                  std::uint16_t line_height) {
    auto style = Style::of(file);
    if (!style) return std::optional<TextFont>{};
    const auto entry = list.faces.find(style->family);
    if (entry == list.faces.end()) return std::optional<TextFont>{};

    // An italic name whose family has no italic file uses the regular one; the family's slant is
    // applied further down in either case.
    const std::filesystem::path& face_file =
        style->italic && entry->second.italic ? *entry->second.italic : entry->second.regular;
    auto primary = faces.load(face_file);
    if (!primary) return zvk_core::fail(primary.error());

    TextFont font;
    font.primary = *primary;
    for (const auto& path : list.fallbacks) {
        if (path == face_file) continue;
        auto face = faces.load(path);
        if (!face) return zvk_core::fail(face.error());
        font.fallbacks.push_back(*face);
    }
    // all_ and handles_ are filled in the same order, so GlyphRef::face indexes both, with 0 the
    // primary.
    font.all_.push_back(font.primary);
    font.all_.insert(font.all_.end(), font.fallbacks.begin(), font.fallbacks.end());

    const detail::Library library = detail::new_library();
    for (const auto& face : font.all_) {
        auto handle = detail::FaceHandle::open(library, face);
        // A loaded face is known to open; only memory can run out here.
        if (!handle) return zvk_core::fail(Error{"out of memory opening " + face->path.string()});
        font.handles_.push_back(std::move(*handle));
    }

    // The em size that makes the face's own line as tall as line_height. With a line of 2384
    // units, an em of 2048 and a height of 30, this is 30 / 1.164, about 25.8. The lower bounds of
    // 1 keep both divisions away from zero.
    const detail::FaceHandle& main = font.handles_.front();
    const float line = std::max(main.line_spacing(), 1.0f);
    const float em = static_cast<float>(std::max<std::uint32_t>(main.units_per_em(), 1));
    font.size = static_cast<float>(line_height) / (line / em);
    if (const auto scale = list.scales.find(style->family); scale != list.scales.end())
        font.size *= scale->second;

    if (std::find(list.gold_sizes.begin(), list.gold_sizes.end(), style->size) != list.gold_sizes.end())
        font.fill = Fill{Fill::Kind::Gradient, list.gold_top, list.gold_bottom};
    if (style->shadow) font.shadow = list.shadow;
    if (style->italic)
        if (const auto slant = list.slants.find(style->family); slant != list.slants.end())
            font.slant = slant->second;
    font.line_height = line_height;
    font.style = std::move(*style);
    return std::optional<TextFont>(std::move(font));
}

void TextFont::set_screen(std::uint32_t width, std::uint32_t height) {
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    if (width == screen_width_ && height == screen_height_) return;
    screen_width_ = width;
    screen_height_ = height;
    advances_.clear();
    kerns_.clear();
}

std::optional<GlyphRef> TextFont::glyph(std::uint16_t code) const {
    if (is_surrogate(code)) return std::nullopt;
    // Glyph 0 is a font's missing glyph, so it sends the search on to the next face.
    for (std::size_t k = 0; k < handles_.size(); ++k)
        if (const std::uint32_t id = handles_[k].glyph_of(code); id != 0) return GlyphRef{k, id};
    return std::nullopt;
}

float TextFont::advance_px(std::uint16_t code) const {
    const auto found = glyph(code);
    if (!found) return 0;
    const detail::FaceHandle& face = handles_[found->face];
    const std::uint32_t em = face.units_per_em();
    // Glyphs scale with the window's height alone, in width too, so their shape survives a
    // stretched layout.
    const float factor =
        em == 0 ? 1.0f : static_cast<float>(screen_height_) / 512.0f * size / static_cast<float>(em);
    return static_cast<float>(face.advance_units(found->glyph)) * factor;
}

std::int32_t TextFont::advance(std::uint16_t code) const {
    if (const auto hit = advances_.find(code); hit != advances_.end()) return hit->second;
    // Pixels become layout units by the window's width: at 1280 across, one unit is 2.5 pixels, so
    // 20 pixels give 8.
    const std::int32_t value =
        nearest_i32(static_cast<double>(advance_px(code) / (static_cast<float>(screen_width_) / 512.0f)));
    advances_.emplace(code, value);
    return value;
}

std::int32_t TextFont::kern(std::uint16_t code, std::uint16_t previous) const {
    const std::uint32_t key = std::uint32_t{previous} << 16 | code;
    if (const auto hit = kerns_.find(key); hit != kerns_.end()) return hit->second;

    std::int32_t value = 0;
    detail::FaceHandle& face = handles_.front();
    // Kerning exists only within one face, so a pair with a character the primary lacks gets 0,
    // and that 0 is cached as well.
    if (!is_surrogate(code) && !is_surrogate(previous) && face.glyph_of(code) != 0 &&
        face.glyph_of(previous) != 0) {
        const float px = std::max(static_cast<float>(screen_height_) / 512.0f * size, 0.0f);
        hb_font_t* hb = face.shaper_at(px);
        hb_buffer_t* buffer = hb_buffer_create();
        const std::uint32_t pair[2] = {previous, code};
        hb_buffer_add_utf32(buffer, pair, 2, 0, 2);
        // Script and direction are guessed from the buffer's text, so this has to follow the
        // adding and precede the shaping.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(hb, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        std::int64_t first = 0;
        // The cluster value is a character's index in pair, so in left-to-right text the sum stops
        // where the second character begins.
        for (unsigned k = 0; k < count && info[k].cluster == info[0].cluster; ++k) first += pos[k].x_advance;
        hb_buffer_destroy(buffer);
        const double cluster_px = static_cast<double>(first) / 64.0;
        // A kerned pair shows up as a changed advance of its first character; taking away its
        // advance when alone leaves the kerning.
        value = nearest_i32((cluster_px - advance_px(previous)) / (static_cast<double>(screen_width_) / 512.0));
    }
    kerns_.emplace(key, value);
    return value;
}

float TextFont::primary_ascent() const { return handles_.front().ascent(); }

std::uint32_t TextFont::primary_units_per_em() const { return handles_.front().units_per_em(); }

}  // namespace zvk_text
