/*
 * Gathers the font files by resource id, then parses them as bitmap fonts and, given a font list,
 * builds vector fonts under the same ids. The map from font_files feeds build_fonts, whose vector
 * ids are a subset of its bitmap ids. A font that fails at some step is skipped, so one bad
 * resource does not stop the others.
 */
#include "zvk_frontend/disc/fonts.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_text/faces.hpp"
#include "zvk_text/style.hpp"

namespace zvk_frontend::disc {

FontFiles font_files(const zvk_assets::vfs::Vfs& vfs, const zvk_assets::frontend::Resources& resources) {
    FontFiles out;
    for (const auto& [id, kind] : resources.kinds) {
        if (kind != zvk_assets::frontend::kFont) continue;
        const auto path = resources.path(id, 0);
        if (!path) continue;
        auto bytes = vfs.read(*path);
        if (!bytes) continue;
        const auto view = bytes->view();
        out.emplace(id, std::vector<std::uint8_t>(view.begin(), view.end()));
    }
    return out;
}

Fonts build_fonts(const FontFiles& files, const zvk_assets::frontend::Resources& resources,
                  const zvk_text::FontList* list) {
    Fonts fonts;
    // Bytes that do not parse drop out here, so the totals printed below count parsed fonts, not
    // files.
    for (const auto& [id, bytes] : files)
        if (auto ffn = zvk_formats::ffn::Ffn::parse(bytes)) fonts.bitmap.emplace(id, std::move(*ffn));
    if (!list) return fonts;

    zvk_text::Faces faces;
    std::set<std::string> missing;
    for (const auto& [id, ffn] : fonts.bitmap) {
        const auto name = resources.path(id, 0);
        if (!name) continue;
        const std::int32_t line_height = ffn.line_height();
        // The text font keeps 16 bits: a negative height is no spacing, not a wrap.
        const auto kept = static_cast<std::uint16_t>(std::clamp(line_height, 0, 65535));
        // Three outcomes: an error, which is printed; an empty value, which is reported as
        // missing; or a font.
        auto font = zvk_text::TextFont::create(*list, faces, *name, kept);
        if (!font) {
            fmt::print(stderr, "{}: the disc's font is drawn\n", font.error().text());
            continue;
        }
        if (!*font) {
            const auto style = zvk_text::Style::of(*name);
            // The set names a family once even when several of its fonts are missing. Without a
            // readable style the whole path stands in.
            missing.insert(style ? style->family : *name);
            continue;
        }
        // The unclamped height goes here, so layout gets the bitmap font's value, such as -2,
        // while the text font was given 0.
        fonts.vector.emplace(id, VectorFont(std::move(**font), line_height));
    }
    fmt::print(stderr, "{} of {} fonts drawn with vector fonts\n", fonts.vector.size(), fonts.bitmap.size());
    if (!missing.empty()) {
        std::string names;
        for (const std::string& m : missing) {
            if (!names.empty()) names += ", ";
            names += zvk_core::debug_str(m);
        }
        fmt::print(stderr, "no vector font for {{{}}}: the disc's are drawn\n", names);
    }
    return fonts;
}

}  // namespace zvk_frontend::disc
