/*
 * Checks font faces with FreeType, keeps their bytes and bakes them into an ImGui atlas.
 * Registering a face, setting a family or asking for a new size only records the wish and raises
 * `pending_`; `build` later turns the records into fonts. Until then `font` answers with something
 * already baked. Each build clears the atlas, so an `ImFont*` from before it must not be used
 * after it; callers ask again every frame.
 */
#include "gui/fonts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_freetype.h>

namespace gui {
namespace {

// Larger text is a picture's job, not a font atlas's.
constexpr float max_points = 256;

// Sizes are kept in hundredths of a point, so that 13 and 13.0001 are one.
int size_key(float points) { return static_cast<int>(std::lround(points * 100.0f)); }

// ImGui's FreeType builder trusts the glyphs' sizes: a broken face whose
// glyphs outgrow their size by far would overrun its atlas. Each glyph the
// atlas takes is drawn once at a test size and held to a bound.
std::string check_glyphs(FT_Face face) {
    int drawn = 0;
    for (const int pixels : {13, 32, 64}) {
        // Eight times the size: 104 pixels at 13, 256 at 32 and 512 at 64.
        const long bound = 8L * pixels;
        // FreeType takes sizes in 1/64 units, hence the 64; a width of 0 means the same as the
        // height.
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, pixels * 64, 0, 0};
        if (FT_Request_Size(face, &request) != 0) return "the font cannot be sized";
        // The ranges are pairs of first and last character, both included, and a zero ends the
        // list.
        for (const std::uint16_t* r = glyph_ranges(); r[0]; r += 2) {
            for (unsigned c = r[0]; c <= r[1]; ++c) {
                const FT_UInt index = FT_Get_Char_Index(face, c);
                if (index == 0) continue;
                // A glyph that will not load or render is passed over, not held against the face;
                // only one that renders out of bounds refuses it.
                if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0) continue;
                if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
                const FT_Bitmap& b = face->glyph->bitmap;
                const FT_Glyph_Metrics& m = face->glyph->metrics;
                const bool gray = b.pixel_mode == FT_PIXEL_MODE_GRAY || b.pixel_mode == FT_PIXEL_MODE_MONO;
                // The pitch is negative for bitmaps stored bottom row first, hence its absolute
                // value. It must cover at least one bit per pixel: a width of 13 needs 2 bytes.
                // The metrics are in 1/64 pixels and are divided down before they meet the bound.
                if (!gray || b.width > bound || b.rows > bound || std::abs(b.pitch) < int((b.width + 7) / 8) ||
                    std::abs(face->glyph->bitmap_left) > bound || std::abs(face->glyph->bitmap_top) > bound ||
                    std::abs(m.horiAdvance / 64) > bound || std::abs(m.width / 64) > bound ||
                    std::abs(m.height / 64) > bound || std::abs(m.horiBearingX / 64) > bound ||
                    std::abs(m.horiBearingY / 64) > bound) {
                    return fmt::format("the glyph of U+{:04X} is out of all proportion to its size", c);
                }
                ++drawn;
            }
        }
    }
    // The count runs over all three sizes, so one glyph rendered at one size is enough.
    if (drawn == 0) return "the font has none of the characters the GUI shows";
    return {};
}

// Returns an empty text when the face is accepted. FreeType reads from `bytes` without copying
// them, so they must outlive the face, which is closed before returning.
std::string check_face(const std::vector<std::uint8_t>& bytes) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return "FreeType did not start";
    FT_Face face = nullptr;
    std::string error;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
        error = "not a font FreeType can read";
    } else if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        error = "the font has no Unicode character map";
    } else {
        error = check_glyphs(face);
    }
    // The face goes before its library, since closing the library frees the faces still open in
    // it. It is null when opening failed.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return error;
}

}  // namespace

const std::uint16_t* glyph_ranges() {
    // Static because ImGui keeps the pointer and reads the ranges only when the atlas is built. A
    // single character is a range with equal ends, such as the ellipsis.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2026, 0x2026, 0x2190, 0x2193, 0};
    return ranges;
}

tl::expected<void, std::string> Fonts::add_font(const std::string& name, std::vector<std::uint8_t> bytes) {
    // Checked before it is stored, so a refused face leaves an earlier one of the same name in
    // place.
    if (std::string error = check_face(bytes); !error.empty()) return tl::unexpected(fmt::format("font {}: {}", name, error));
    faces_[name] = std::move(bytes);
    pending_ = true;
    return {};
}

tl::expected<void, std::string> Fonts::add_font_file(const std::string& name, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return tl::unexpected(fmt::format("font {}: cannot read {}", name, path.string()));
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return tl::unexpected(fmt::format("font {}: cannot read {}", name, path.string()));
    return add_font(name, std::move(bytes));
}

void Fonts::set_family(const std::string& family, const std::vector<std::string>& fonts) {
    std::vector<std::string> known;
    for (const std::string& f : fonts) {
        // Only names already registered are kept, so a face must be added before the family that
        // lists it. `build` relies on this when it looks the names up with `at`. The family may
        // end up empty.
        if (faces_.count(f)) known.push_back(f);
    }
    families_[family] = std::move(known);
    pending_ = true;
}

ImFont* Fonts::font(const std::string& family, float points) {
    // Written as a negation so that NaN is caught along with zero and negative sizes.
    if (!(points > 0) || !std::isfinite(points)) points = 13;
    points = std::clamp(points, 1.0f, max_points);
    const auto key = std::pair{family, size_key(points)};
    const auto found = sizes_.find(key);
    if (found != sizes_.end() && found->second.font) return found->second.font;
    // A size is recorded once, and only for a known family. An entry that stays without a font, as
    // in an empty family, does not raise `pending_` again and so forces no rebuild each frame.
    if (found == sizes_.end() && families_.count(family)) {
        sizes_.emplace(key, Baked{nullptr, points});
        pending_ = true;
    }
    ImFont* nearest = nullptr;
    float distance = 0;
    for (const auto& [k, baked] : sizes_) {
        if (k.first != family || !baked.font) continue;
        const float d = std::abs(baked.points - points);
        // With 13 and 36 baked, asking for 48 gives 36. On a tie the smaller size wins, as the map
        // visits it first.
        if (!nearest || d < distance) nearest = baked.font, distance = d;
    }
    return nearest ? nearest : first_;
}

bool Fonts::needs_build(float pixels_per_point) const { return pending_ || pixels_per_point != built_ppp_; }

bool Fonts::build(ImFontAtlas& atlas, float pixels_per_point) {
    // This frees every font of the last build; `first_` and each `baked.font` are set anew below.
    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = 0;
    ImFontConfig own;
    own.SizePixels = 13.0f * pixels_per_point;
    first_ = atlas.AddFontDefault(&own);
    for (auto& [key, baked] : sizes_) {
        baked.font = nullptr;
        const auto family = families_.find(key.first);
        if (family == families_.end() || family->second.empty()) continue;
        bool merge = false;
        for (const std::string& name : family->second) {
            std::vector<std::uint8_t>& bytes = faces_.at(name);
            ImFontConfig config;
            // The bytes stay ours, for the next build.
            config.FontDataOwnedByAtlas = false;
            config.MergeMode = merge;
            config.OversampleH = config.OversampleV = 1;
            // `format_to_n` writes no terminator; the byte held back is still zero from the
            // config's constructor.
            fmt::format_to_n(config.Name, sizeof(config.Name) - 1, "{} {}", key.first, baked.points);
            ImFont* f = atlas.AddFontFromMemoryTTF(bytes.data(), static_cast<int>(bytes.size()),
                                                   baked.points * pixels_per_point, &config, glyph_ranges());
            // The first face creates the font and the later ones merge into it, so only the first
            // pointer is kept.
            if (!merge) baked.font = f;
            merge = true;
        }
        // ImGui's own face fills what the family lacks, so that no baked
        // font is left without glyphs (ImGui stops on one that is).
        ImFontConfig filler;
        filler.MergeMode = true;
        filler.SizePixels = baked.points * pixels_per_point;
        atlas.AddFontDefault(&filler);
    }
    // Cleared before the result is known, so a failing build is not tried again until something
    // changes.
    pending_ = false;
    built_ppp_ = pixels_per_point;
    const bool built = atlas.Build();
    if (!built) {
        // One broken face must not leave the GUI without text.
        atlas.Clear();
        // These pointers went with the cleared atlas; while they are null, `font` falls back to
        // `first_`.
        for (auto& [key, baked] : sizes_) baked.font = nullptr;
        first_ = atlas.AddFontDefault(&own);
        atlas.Build();
    }
    // Glyphs are baked in pixels but laid out in points: 13 points at 2 pixels per point are baked
    // at 26 and scaled by 0.5.
    for (ImFont* f : atlas.Fonts) f->Scale = 1.0f / pixels_per_point;
    return built;
}

}  // namespace gui
