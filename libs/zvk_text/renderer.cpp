/*
 * Lays a text out line by line and returns quads that name cached glyph images. Each line is
 * measured with the font's layout advances, split into runs of one face, shaped by HarfBuzz with a
 * single pen, and stretched so that the shaped width matches the measured one. Each glyph is then
 * snapped to a quarter pixel, and its image is looked up by key or rasterised and stored. Face
 * handles and scratch vectors live in State and are reused between calls.
 */
#include "zvk_text/renderer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_text/face_handle.hpp"
#include "zvk_text/raster.hpp"

namespace zvk_text {
namespace {

// Its advance serves as the width of a space, both when measuring a line and when moving the pen.
constexpr std::uint16_t letter_s = 115;

bool is_surrogate(std::uint16_t code) { return code >= 0xd800 && code <= 0xdfff; }

double nearest(double v) { return std::round(v); }

// Eight hex digits of the bit pattern: 1.0f gives 3f800000, and 0.0f and -0.0f come out different.
std::string bits(float v) { return fmt::format("{:08x}", std::bit_cast<std::uint32_t>(v)); }

// Exact float bits, so that equal styles give equal digests and any
// difference gives another.
std::uint64_t style_digest(const TextFont& font) {
    std::string text = font.fill.kind == Fill::Kind::White ? "white" : "gradient";
    // Colours enter the digest only for a gradient, as a white fill does not read them.
    if (font.fill.kind == Fill::Kind::Gradient)
        for (const Colour* c : {&font.fill.top, &font.fill.bottom})
            for (float v : *c) text += " " + bits(v);
    if (font.shadow)
        text += fmt::format(";shadow {} {} {} {}", bits(font.shadow->dx), bits(font.shadow->dy),
                            bits(font.shadow->opacity), bits(font.shadow->blur));
    else
        text += ";no shadow";
    text += ";slant " + bits(font.slant);
    return digest(text);
}

// The first character with a script of its own decides for the whole run; a run of only digits,
// spaces and punctuation falls back to Latin.
hb_script_t script_of(const std::vector<std::uint32_t>& codes) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (std::uint32_t c : codes) {
        const hb_script_t s = hb_unicode_script(unicode, c);
        if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) return s;
    }
    return HB_SCRIPT_LATIN;
}

struct Char {
    std::uint16_t code = 0;
    // Also set for an "@" that stands for a space; such a character is shaped as code 32.
    bool space = false;
};

// A half-open range of State::chars that is shaped with one face.
struct Run {
    std::size_t face = 0;  // index into the font's faces
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct Shaped {
    std::size_t face = 0;  // index into the font's faces
    std::uint32_t glyph = 0;
    // In pixels from the line's start, before the stretch is applied.
    double x = 0;
    double y_offset = 0;
};

}  // namespace

struct Renderer::State {
    // Declared before `handles` so that it is destroyed after the faces opened from it.
    detail::Library library = detail::new_library();
    hb_buffer_t* buffer = hb_buffer_create();
    std::unordered_map<std::uint64_t, detail::FaceHandle> handles;  // by face id
    // Kept across calls so that a steady frame allocates little.
    std::vector<Char> chars;
    std::vector<Run> runs;
    std::vector<std::uint32_t> codes;
    std::vector<Shaped> shaped;

    ~State() { hb_buffer_destroy(buffer); }
};

Renderer::Renderer() : state_(std::make_unique<State>()) {}
// The moves and the destructor are defined here because unique_ptr needs the complete State to
// delete it.
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

Renderer Renderer::create() { return Renderer(); }

// A glyph that could not be drawn has an entry too, so the result may be an empty image as well as
// null. The pointer survives later insertions, since unordered_map keeps its elements in place,
// but not `clear`.
const GlyphImage* Renderer::image(const GlyphKey& key) const {
    const auto found = cache_.find(key);
    return found == cache_.end() ? nullptr : &found->second;
}

// Opens a face on first use and keeps it under its id, even across `clear`. A failed open is not
// remembered, so the next call tries again.
detail::FaceHandle* Renderer::handle(const std::shared_ptr<const Face>& face) {
    if (const auto found = state_->handles.find(face->id); found != state_->handles.end()) return &found->second;
    auto opened = detail::FaceHandle::open(state_->library, face);
    if (!opened) return nullptr;
    return &state_->handles.emplace(face->id, std::move(*opened)).first->second;
}

std::vector<Placed> Renderer::run(TextFont& font, std::u16string_view text, std::array<float, 2> at,
                                  std::uint32_t screen_width, std::uint32_t screen_height) {
    screen_width = std::max<std::uint32_t>(screen_width, 1);
    screen_height = std::max<std::uint32_t>(screen_height, 1);
    font.set_screen(screen_width, screen_height);
    const float sx = static_cast<float>(screen_width) / 512.0f;
    const float sy = static_cast<float>(screen_height) / 512.0f;
    float px = font.size * sy;
    // A size of 0 is refused by the rasteriser, so an infinite, NaN or negative size ends in empty
    // images and no quads.
    if (!std::isfinite(px) || px < 0) px = 0;
    const double space_px = static_cast<double>(font.advance(letter_s)) * sx;
    const std::uint64_t style = style_digest(font);
    const double x0 = static_cast<double>(at[0]) * sx;
    // Quarter pixels: a 30-unit font on a 720-pixel-high window has px = 42.1875, giving 168.75
    // and so 169.
    const auto size_q = zvk_core::saturating_cast<std::uint32_t>(nearest(4.0 * px));
    const auto& faces = font.all_faces();
    const double ascent_layout = static_cast<double>(font.size) * font.primary_ascent() /
                                 std::max<std::uint32_t>(font.primary_units_per_em(), 1);

    std::vector<Placed> shadows;
    std::vector<Placed> glyphs;
    State& st = *state_;
    std::size_t line_start = 0;
    // The <= lets an empty text, or the part after a final line feed, count as an empty line;
    // line_start becomes size + 1 once the last line is taken.
    for (std::size_t line_index = 0; line_start <= text.size(); ++line_index) {
        const std::size_t nl = text.find(u'\n', line_start);
        const std::u16string_view line =
            text.substr(line_start, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - line_start);
        const std::size_t first_index = line_start;
        line_start = nl == std::u16string_view::npos ? text.size() + 1 : nl + 1;
        const double line_y = static_cast<double>(at[1]) + static_cast<double>(line_index) * font.line_height;

        // The line's characters and its width, measured as the old layout did.
        st.chars.clear();
        std::int64_t width = 0;
        std::optional<std::uint16_t> previous;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const std::uint16_t code = line[k];
            if (code == 0) break;
            // The index is into the whole text, so only an "@" that opens the text is drawn, not
            // one that opens a later line.
            if (code == 32 || (code == 64 && first_index + k != 0)) {
                st.chars.push_back({code, true});
                width += font.advance(letter_s);
            } else if (code < 32) {
                // Skipped before `previous` is updated, so the characters on either side of a
                // control code still kern as a pair.
                continue;
            } else {
                // A surrogate half is not shaped, but its advance still counts towards the line's
                // width.
                if (!is_surrogate(code)) st.chars.push_back({code, false});
                width += font.advance(code);
                if (previous) width += font.kern(code, *previous);
            }
            previous = code;
        }
        if (st.chars.empty()) continue;
        const double line_px = static_cast<double>(width) * sx;

        // Runs of one face each: a space, or a character no face has, stays
        // in the run before it (the first run is the primary face's).
        st.runs.clear();
        for (std::size_t k = 0; k < st.chars.size(); ++k) {
            const Char& c = st.chars[k];
            // If only the second face has "x", "1x1" becomes the runs [0,1), [1,2) and [2,3), on
            // faces 0, 1 and 0.
            const auto found = c.space ? std::nullopt : font.glyph(c.code);
            if (st.runs.empty())
                st.runs.push_back({found ? found->face : 0, k, k + 1});
            else if (found && found->face != st.runs.back().face)
                st.runs.push_back({found->face, k, k + 1});
            else
                st.runs.back().end = k + 1;
        }

        // Shaped with one pen across the line.
        st.shaped.clear();
        double pen = 0;
        for (const Run& run : st.runs) {
            const std::size_t run_face = run.face;
            st.codes.clear();
            for (std::size_t j = run.begin; j < run.end; ++j)
                st.codes.push_back(st.chars[j].space ? 32u : st.chars[j].code);

            detail::FaceHandle* face = handle(faces[run_face]);
            if (!face) continue;
            hb_buffer_clear_contents(st.buffer);
            hb_buffer_add_codepoints(st.buffer, st.codes.data(), static_cast<int>(st.codes.size()), 0,
                                     static_cast<int>(st.codes.size()));
            const hb_script_t script = script_of(st.codes);
            hb_buffer_set_script(st.buffer, script);
            // Right-to-left runs come back from HarfBuzz in visual order, so the pen below can
            // move rightwards for them as well.
            hb_buffer_set_direction(st.buffer, hb_script_get_horizontal_direction(script));
            // Fills in only what is still unset, such as the language; the script chosen above
            // stays.
            hb_buffer_guess_segment_properties(st.buffer);
            hb_shape(face->shaper_at(px), st.buffer, nullptr, 0);

            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(st.buffer, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(st.buffer, &count);
            const std::uint32_t space_glyph = face->glyph_of(32);
            for (unsigned g = 0; g < count; ++g) {
                st.shaped.push_back({run_face, info[g].codepoint, pen + pos[g].x_offset / 64.0, pos[g].y_offset / 64.0});
                // Positions are in 64ths of a pixel. The test for 0 matters in a face without a
                // space glyph, where every missing glyph would otherwise match and be given the
                // width of a space.
                pen += space_glyph != 0 && info[g].codepoint == space_glyph ? space_px : pos[g].x_advance / 64.0;
            }
        }

        // Only positions are scaled, not images: a measured width of 200 pixels over a pen of 160
        // spreads the glyphs by 1.25. A pen that never moved keeps a factor of 1, avoiding a
        // division by zero.
        const double stretch = pen > 0 ? line_px / pen : 1.0;
        const double baseline = nearest((ascent_layout + line_y) * sy);
        for (const Shaped& s : st.shaped) {
            const double gx = s.x * stretch + x0;
            double ix = std::floor(gx);
            auto subpixel = zvk_core::saturating_cast<std::uint8_t>(nearest((gx - ix) * 4.0));
            // A position of 10.9 rounds to four quarters, which becomes quarter 0 of pixel 11;
            // 10.6 becomes quarter 2 of pixel 10.
            if (subpixel >= 4) {
                subpixel = 0;
                ix += 1;
            }
            const double gy = baseline - s.y_offset;
            for (const bool shadow_pass : {true, false}) {
                if (shadow_pass && !font.shadow) continue;
                const GlyphKey key{faces[s.face]->id, size_q, static_cast<std::uint16_t>(s.glyph), subpixel,
                                   shadow_pass, style};
                auto found = cache_.find(key);
                if (found == cache_.end()) {
                    detail::FaceHandle* face = handle(faces[s.face]);
                    GlyphImage made;
                    if (face) {
                        const detail::GlyphLook look{px, s.glyph, subpixel, font.slant, font.fill,
                                                     shadow_pass ? font.shadow : std::nullopt};
                        made = detail::make_glyph_image(*face, look);
                    }
                    // Empty results are stored too, so a glyph that cannot be drawn is not
                    // rasterised again on each call.
                    found = cache_.emplace(key, std::move(made)).first;
                }
                const GlyphImage& img = found->second;
                if (img.empty()) continue;
                (shadow_pass ? shadows : glyphs)
                    .push_back({key, static_cast<float>(ix + img.left), static_cast<float>(gy - img.top), img.width,
                                img.height});
            }
        }
    }
    // Drawn in this order, the shadow of one glyph cannot darken a neighbouring glyph.
    shadows.insert(shadows.end(), glyphs.begin(), glyphs.end());
    return shadows;
}

}  // namespace zvk_text
