#pragma once
// Splits WGSL text into tokens with their places. Comments (nested block
// comments included) and blanks are dropped.

#include "wgsl/error.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wgsl {

struct Token {
    enum class Kind { Ident, Int, Float, Punct, End };
    Kind kind = Kind::End;
    Span span;
    std::string text;        // identifier, punctuation, or the literal as written
    std::int64_t int_value = 0;
    double float_value = 0.0;
    char suffix = 0;         // 'i', 'u', 'f', 'h' or 0
};

tl::expected<std::vector<Token>, Error> tokenize(std::string_view source);

}  // namespace wgsl
