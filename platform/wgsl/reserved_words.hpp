#pragma once
// Words WGSL keeps for itself: no name may be one of them.

#include <string_view>

namespace wgsl {

bool is_reserved_word(std::string_view word);

}  // namespace wgsl
