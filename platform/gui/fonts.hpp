#pragma once
// Fonts: TTF files registered by name, gathered in named families, each
// family baked by FreeType at the sizes asked for, at the window's pixels
// per point. A size first asked for inside a frame shows from the next
// frame on: the atlas is rebuilt between frames, never during one.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

struct ImFont;
struct ImFontAtlas;

namespace gui {

class Fonts {
public:
    // The bytes of a TTF (or OTF) face under `name`; refused with a text
    // when FreeType cannot open it as a face with a Unicode map.
    tl::expected<void, std::string> add_font(const std::string& name, std::vector<std::uint8_t> bytes);
    tl::expected<void, std::string> add_font_file(const std::string& name, const std::filesystem::path& path);
    // The family's faces: glyphs missing from the first come from the next.
    // Unknown names are left out.
    void set_family(const std::string& family, const std::vector<std::string>& fonts);
    bool has_family(const std::string& family) const { return families_.count(family) != 0; }
    // The family's faces in order; none for a family never set.
    const std::vector<std::string>* family(const std::string& family) const {
        const auto found = families_.find(family);
        return found == families_.end() ? nullptr : &found->second;
    }

    // The family at `points`: baked already, or the nearest baked size of
    // the family (else the atlas's first font) until the next rebuild.
    ImFont* font(const std::string& family, float points);

    // Between frames: true when sizes were asked for or the pixels per
    // point changed since the last build, which `build` then makes.
    bool needs_build(float pixels_per_point) const;
    // Builds the atlas anew at `pixels_per_point`; false when FreeType
    // failed (the atlas then holds ImGui's own font only).
    bool build(ImFontAtlas& atlas, float pixels_per_point);

private:
    struct Baked {
        ImFont* font = nullptr;
        float points = 0;
    };

    std::map<std::string, std::vector<std::uint8_t>> faces_;
    std::map<std::string, std::vector<std::string>> families_;
    // (family, size in hundredths of a point) asked for.
    std::map<std::pair<std::string, int>, Baked> sizes_;
    ImFont* first_ = nullptr;
    bool pending_ = true;
    float built_ppp_ = 0;
};

// Latin-1 and the symbols the programs print (arrows, ellipsis).
const std::uint16_t* glyph_ranges();

}  // namespace gui
