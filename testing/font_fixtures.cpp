/*
 * Names the system fonts the tests rely on, makes reduced copies of a font by running hb-subset in
 * a shell, and formats font lists as "family = path" lines.
 */
#include "testing/font_fixtures.hpp"

#include <fmt/format.h>

#include "testing/run_command.hpp"

namespace zvk_testing {

std::filesystem::path dejavu_sans() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

std::filesystem::path dejavu_sans_bold() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

std::filesystem::path cardo_regular() { return "/usr/share/fonts/truetype/cardo/Cardo104s.ttf"; }

bool write_font_subset(const std::filesystem::path& font, const std::u32string& without,
                       const std::filesystem::path& out) {
    std::string dropped;
    // Code points become comma-separated hex without a prefix: dropping "AB" gives "41,42".
    for (char32_t c : without) dropped += fmt::format("{}{:x}", dropped.empty() ? "" : ",", static_cast<unsigned>(c));
    std::string command = "hb-subset " + shell_quoted(font.string()) + " --unicodes='*'";
    // With nothing to drop the option is left out, and the subset keeps every character.
    if (!dropped.empty()) command += " --unicodes-=" + dropped;
    command += " --output-file=" + shell_quoted(out.string()) + " 2>&1";
    // Success needs both a zero exit status and a file at `out`.
    return run_command(command).status == 0 && std::filesystem::exists(out);
}

std::string font_list_text(const std::vector<std::pair<std::string, std::filesystem::path>>& faces,
                           const std::string& extra) {
    std::string text;
    for (const auto& [family, file] : faces) text += family + " = " + file.string() + "\n";
    return text + extra;
}

}  // namespace zvk_testing
