#pragma once
// The shared theme installed into a GUI context: the three book faces read
// from the resources root, the "heading" and "title" families, spacing and
// the dark brown, navy and gold colours. The studio installs it compact.

#include <filesystem>
#include <string_view>

namespace gui {
class Context;
}

namespace zvk_style {

inline constexpr const char* heading_family = "heading";
inline constexpr const char* title_family = "title";

// Never fails: a font file that does not read is left out, and a family
// without its own face falls back to the body face, then the toolkit's.
void install(gui::Context& context, const std::filesystem::path& root, bool compact);

// A heading label: the "heading" family at `size` points, in gold.
void heading(gui::Context& context, std::string_view text, float size);

}  // namespace zvk_style
