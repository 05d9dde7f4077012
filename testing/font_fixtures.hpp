#pragma once
// Font files for the text tests: Debian's DejaVu fonts (fonts-dejavu-core)
// and Cardo (fonts-cardo),
// subsets of them made with hb-subset (libharfbuzz-bin) for faces that lack
// characters, and font lists that name them.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing {

std::filesystem::path dejavu_sans();
std::filesystem::path dejavu_sans_bold();
// Debian's Cardo face (fonts-cardo).
std::filesystem::path cardo_regular();

// A copy of `font` at `out` without the given characters (every other
// character stays). False when hb-subset fails.
bool write_font_subset(const std::filesystem::path& font, const std::u32string& without,
                       const std::filesystem::path& out);

// A font list's text: one face line per (family, file), then `extra` lines.
std::string font_list_text(const std::vector<std::pair<std::string, std::filesystem::path>>& faces,
                           const std::string& extra = {});

}  // namespace zvk_testing
