#pragma once
// A compiled front-end script for name guessing: one layer object per wanted
// name (its id the name's hash), a function named `symbol`, and the texts in
// its literal section.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"

namespace zvk_testing::vso {

inline std::vector<std::uint8_t> named_script(std::span<const std::string_view> wanted,
                                              std::span<const std::string_view> lit,
                                              std::string_view symbol = "Menu") {
    Assembler a;
    a.func(std::string(symbol)).enter(0, 0).end();
    a.section(Section::Lit);
    for (std::string_view s : lit) a.string(s);
    a.layer_data();
    for (std::string_view w : wanted) a.object("NULL", {}, zvk_formats::flow::name_hash(w), 0).close();
    a.word(0);
    return a.bytes();
}

inline std::vector<std::uint8_t> named_script(std::initializer_list<std::string_view> wanted,
                                              std::initializer_list<std::string_view> lit,
                                              std::string_view symbol = "Menu") {
    return named_script(std::span(wanted.begin(), wanted.size()), std::span(lit.begin(), lit.size()), symbol);
}

}  // namespace zvk_testing::vso
