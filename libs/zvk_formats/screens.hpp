#pragma once
// The screen list ("Screens.lst"): every screen's load sets and layers, in
// a text of words with braces.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_formats::flow {

// A word and its name hash.
using NamedHash = std::pair<std::string, std::uint32_t>;

struct Layer {
    std::string first_text;
    std::string script_file;  // with its extension
    std::int64_t number = 0;
    bool reload = false;
    bool operator==(const Layer&) const = default;
};

struct Screen {
    std::string name;
    std::uint32_t hash = 0;
    std::vector<NamedHash> load_sets;
    // Data-store entries each naming one more load set; kept without "@".
    std::vector<NamedHash> load_set_variables;
    std::vector<Layer> layers;
    std::vector<std::string> other_words;  // what the grammar does not place
    bool operator==(const Screen&) const = default;
};

// Words split at spaces and the control bytes 0x09 to 0x0D outside double
// quotes; quotes are dropped but make a word present, so `""` is an empty
// word. Bytes are Latin-1.
std::vector<std::string> tokens(std::span<const std::uint8_t> bytes);

// As the C library reads a long: leading white space, one sign, decimal
// digits; the value wraps in 64 bits.
std::int64_t atol(std::string_view text);

zvk_core::Result<std::vector<Screen>, std::string> parse_screens(std::span<const std::uint8_t> bytes);

}  // namespace zvk_formats::flow
