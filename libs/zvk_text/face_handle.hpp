#pragma once
// A loaded face opened for measuring, shaping and scaling: a FreeType face
// and a HarfBuzz font over the face's bytes. Internal to the text library.

#include <cstdint>
#include <memory>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "zvk_text/faces.hpp"

namespace zvk_text::detail {

using Library = std::shared_ptr<FT_LibraryRec_>;

// Nothing when FreeType cannot start (out of memory).
Library new_library();

// A pixel size in 26.6 fixed point; not finite or below 0 gives 0, past
// the range saturates.
int fixed_26_6(float px);

class FaceHandle {
public:
    // Nothing when FreeType cannot open the bytes as a font.
    static std::optional<FaceHandle> open(Library library, std::shared_ptr<const Face> face);

    FaceHandle(FaceHandle&& other) noexcept;
    FaceHandle& operator=(FaceHandle&& other) noexcept;
    FaceHandle(const FaceHandle&) = delete;
    FaceHandle& operator=(const FaceHandle&) = delete;
    ~FaceHandle();

    const std::shared_ptr<const Face>& face() const { return face_; }
    FT_Face ft() const { return ft_; }

    // The HarfBuzz font scaled to `px` pixels in 26.6 units (set only when
    // it changes, so its caches stay warm).
    hb_font_t* shaper_at(float px);
    // The FreeType face sized to `px` pixels.
    bool scaled_to(float px);

    // Metrics in font units, no variation.
    std::uint32_t units_per_em() const { return ft_->units_per_EM; }
    float ascent() const { return static_cast<float>(ft_->ascender); }
    float line_spacing() const;
    float cap_height() const;
    // The glyph id of a character, 0 when the face lacks it.
    std::uint32_t glyph_of(char32_t code) const;
    std::int64_t advance_units(std::uint32_t glyph) const;

private:
    FaceHandle() = default;
    void release();

    Library library_;
    std::shared_ptr<const Face> face_;
    FT_Face ft_ = nullptr;
    hb_font_t* hb_ = nullptr;
    int hb_scale_ = -1;
    FT_F26Dot6 ft_size_ = -1;
};

}  // namespace zvk_text::detail
