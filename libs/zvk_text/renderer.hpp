#pragma once
// Turns a text in one vector font into placed glyph quads on the window. It
// draws nothing itself: the caller uploads each new image under its key's
// hash64 and draws the quads. Images are made once per key and kept until
// `clear`. Used on one thread, with fonts of one face set.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zvk_text/glyph_image.hpp"
#include "zvk_text/glyph_key.hpp"
#include "zvk_text/text_font.hpp"

namespace zvk_text {

namespace detail {
class FaceHandle;
}

struct Placed {
    GlyphKey key;
    float x = 0;  // the image's top-left corner in window pixels, y down
    float y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const Placed&) const = default;
};

class Renderer {
public:
    static Renderer create();

    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;
    ~Renderer();

    // `text` in UTF-16 code units, lines split at line feeds; `at` its
    // top-left corner in 512 x 512 layout units. Every shadow quad comes
    // before every glyph quad, each group in text order. Sets the font's
    // screen size.
    std::vector<Placed> run(TextFont& font, std::u16string_view text, std::array<float, 2> at,
                            std::uint32_t screen_width, std::uint32_t screen_height);

    const GlyphImage* image(const GlyphKey& key) const;
    std::size_t cached() const { return cache_.size(); }
    void clear() { cache_.clear(); }

private:
    Renderer();
    detail::FaceHandle* handle(const std::shared_ptr<const Face>& face);

    struct State;
    std::unique_ptr<State> state_;  // the shaping buffer and scaled faces
    std::unordered_map<GlyphKey, GlyphImage> cache_;
};

}  // namespace zvk_text
