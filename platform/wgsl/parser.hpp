#pragma once
// WGSL text to a syntax tree. Syntax errors carry the place of the token
// where the parse went wrong.

#include "wgsl/ast.hpp"

#include <tl/expected.hpp>

#include <string_view>

namespace wgsl {

tl::expected<Module, Error> parse(std::string_view source);

}  // namespace wgsl
