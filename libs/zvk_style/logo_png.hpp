#pragma once
// The logo's PNG bytes, compiled into the program (made by logo/make_logo).

#include <cstdint>
#include <span>

namespace zvk_style {

std::span<const std::uint8_t> logo_png();

}  // namespace zvk_style
