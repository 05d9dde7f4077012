#pragma once
// The shared theme installed into a GUI context: the three book faces read
// from the resources root, the "heading" and "title" families, the text
// styles, spacing and the dark brown, navy and gold colours. The studio
// installs it compact, the launcher not.

#include <filesystem>
#include <string>
#include <string_view>

namespace gui {
class Context;
struct Theme;
}

namespace zvk_style {

// The named families that pages set text in at sizes of their own.
const std::string& heading_family();
const std::string& title_family();

// Never fails: a font file that does not read is left out, and a family
// without its own face falls back to the body face, then the toolkit's.
void install(gui::Context& context, const std::filesystem::path& root, bool compact);

// The theme `install` gives the context, fonts aside.
gui::Theme theme(bool compact);

// A heading label: the "heading" family at `size` points, in gold.
void heading(gui::Context& context, std::string_view text, float size);

}  // namespace zvk_style
