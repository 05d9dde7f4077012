/*
 * Opens a font's bytes twice, as a FreeType face for metrics, glyph ids and scaling and as a
 * HarfBuzz font for shaping. The handle owns both and can be moved but not copied. It also shares
 * ownership of the library and the bytes, which must outlive the two. Both sizes pass through
 * fixed_26_6 and are remembered, so asking again for the same size costs nothing.
 */
#include "zvk_text/face_handle.hpp"

#include <cmath>
#include <utility>

#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "zvk_core/cast.hpp"

namespace zvk_text::detail {

Library new_library() {
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) return nullptr;
    return Library(raw, [](FT_Library l) { FT_Done_FreeType(l); });
}

int fixed_26_6(float px) {
    if (!std::isfinite(px) || px <= 0) return 0;
    // 12.5 pixels give 800. Multiplying as double keeps a huge float from becoming infinite before
    // it is saturated.
    return zvk_core::saturating_cast<int>(std::round(static_cast<double>(px) * 64.0));
}

std::optional<FaceHandle> FaceHandle::open(Library library, std::shared_ptr<const Face> face) {
    if (!library || !face) return std::nullopt;
    FaceHandle h;
    h.library_ = std::move(library);
    h.face_ = std::move(face);
    const auto& data = h.face_->data;
    if (FT_New_Memory_Face(h.library_.get(), data.data(), static_cast<FT_Long>(data.size()), 0, &h.ft_) != 0) {
        h.ft_ = nullptr;
        return std::nullopt;
    }
    // The bytes belong to the shared face, which this handle keeps alive.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data.data()),
                                     static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hb_face = hb_face_create(blob, 0);
    // HarfBuzz counts references: the face keeps the blob and the font keeps the face, so
    // destroying the font later frees all three.
    hb_blob_destroy(blob);
    h.hb_ = hb_font_create(hb_face);
    hb_face_destroy(hb_face);
    return h;
}

FaceHandle::FaceHandle(FaceHandle&& other) noexcept { *this = std::move(other); }

FaceHandle& FaceHandle::operator=(FaceHandle&& other) noexcept {
    if (this != &other) {
        // Must come before the library and bytes are replaced, since the old face still uses them.
        release();
        library_ = std::move(other.library_);
        face_ = std::move(other.face_);
        ft_ = std::exchange(other.ft_, nullptr);
        hb_ = std::exchange(other.hb_, nullptr);
        hb_scale_ = other.hb_scale_;
        ft_size_ = other.ft_size_;
    }
    return *this;
}

FaceHandle::~FaceHandle() { release(); }

void FaceHandle::release() {
    if (hb_) hb_font_destroy(hb_);
    if (ft_) FT_Done_Face(ft_);
    hb_ = nullptr;
    ft_ = nullptr;
}

hb_font_t* FaceHandle::shaper_at(float px) {
    const int scale = fixed_26_6(px);
    // The remembered scale starts at -1, which fixed_26_6 never returns, so the first call sets
    // it.
    if (scale != hb_scale_) {
        hb_font_set_scale(hb_, scale, scale);
        hb_scale_ = scale;
    }
    return hb_;
}

bool FaceHandle::scaled_to(float px) {
    const FT_F26Dot6 size = fixed_26_6(px);
    if (size == ft_size_) return true;
    // 72 dots per inch: a point is a pixel.
    if (FT_Set_Char_Size(ft_, 0, size, 72, 72) != 0) {
        // Forgets the size, so the next call tries again.
        ft_size_ = -1;
        return false;
    }
    ft_size_ = size;
    return true;
}

float FaceHandle::line_spacing() const {
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_HHEA));
    const double gap = hhea ? hhea->Line_Gap
                            : std::max<double>(0, ft_->height - (ft_->ascender - ft_->descender));
    // The descender is normally negative: 800, -200 and a gap of 90 give 1090.
    return static_cast<float>(ft_->ascender + std::abs(static_cast<double>(ft_->descender)) + gap);
}

float FaceHandle::cap_height() const {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_OS2));
    // The cap height exists from table version 2 on; FreeType marks a missing table with 0xffff.
    return os2 && os2->version != 0xffff && os2->version >= 2 ? static_cast<float>(os2->sCapHeight) : 0.0f;
}

std::uint32_t FaceHandle::glyph_of(char32_t code) const { return FT_Get_Char_Index(ft_, code); }

std::int64_t FaceHandle::advance_units(std::uint32_t glyph) const {
    FT_Fixed advance = 0;
    if (FT_Get_Advance(ft_, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return advance;
}

}  // namespace zvk_text::detail
