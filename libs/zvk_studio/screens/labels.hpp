#pragma once
// What the screen editor reads of the host's object rows: readable labels
// and how far an object has moved since it was drawn. A row outside the
// host's tables counts as absent, and walks up the parents stop after as
// many steps as the host has rows, so a parent cycle cannot hang them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "zvk_studio/screens/screens.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_studio::screens {

// "Sprite", "Page menu"; the number for a kind without a word.
std::string kind_word(std::uint8_t kind);

std::string label(const zvk_vrell::frontend::FrontEnd& host,
                  const std::unordered_map<std::uint32_t, std::string>& object_names,
                  const std::map<std::size_t, std::string>& pictures, std::size_t row);

std::optional<zvk_vrell::draw::F2> shift(const zvk_vrell::frontend::FrontEnd& host, const AdjustTable& applied,
                                          const AdjustTable& table, std::size_t row);

}  // namespace zvk_studio::screens
