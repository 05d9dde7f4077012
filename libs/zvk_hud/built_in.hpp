#pragma once
// The scenes the library carries as text: "match", the in-match HUD, and
// "challenge", the challenge mode's HUD. Drawn when no pack supplies its own.

#include <optional>
#include <string_view>

namespace zvk_hud {

// The scene text for "match" or "challenge" (exact names), else nothing.
// The text always reads with Scene::from_ron.
std::optional<std::string_view> built_in(std::string_view name);

}  // namespace zvk_hud
