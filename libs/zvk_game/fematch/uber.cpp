/*
 * Reads the name of a cutscene out of a team's description text: uber_cutscene fetches the file
 * and uber_line finds the deciding line and cleans its value.
 */
#include "zvk_game/fematch/uber.hpp"

#include <fmt/format.h>

#include "zvk_core/text.hpp"

namespace zvk_game::fematch {

std::optional<std::string> uber_line(std::span<const std::uint8_t> bytes) {
    const std::string text = zvk_core::utf8_lossy(bytes);
    for (const std::string_view line : zvk_core::lines(text)) {
        if (!zvk_core::ascii_lower(zvk_core::trim_white_space(line)).starts_with("uber")) continue;
        // A match settles the result, so a line without "=" gives none even if a later line has a
        // value.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        // Cut from the original line, not the lowered copy, so the value keeps its letter case.
        std::string_view value = zvk_core::trim_white_space(line.substr(equals + 1));
        while (value.starts_with('"')) value.remove_prefix(1);
        while (value.ends_with('"')) value.remove_suffix(1);
        value = zvk_core::trim_white_space(value);
        if (value.empty()) return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> uber_cutscene(const zvk_assets::vfs::Vfs& vfs, std::string_view team) {
    const auto bytes = vfs.read(fmt::format("teams/{}/teamdescription.txt", team));
    if (!bytes) return std::nullopt;
    return uber_line(bytes->view());
}

}  // namespace zvk_game::fematch
