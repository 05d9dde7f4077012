#pragma once
// The full Unicode lower case of a text, with the special casings that
// change a text's length ("İ" becomes "i̇"), the same on every machine
// whatever its locale.

#include <string>
#include <string_view>

namespace zvk_core {

// UTF-8 in and out; a malformed sequence becomes U+FFFD first.
std::string unicode_lower(std::string_view text);

}  // namespace zvk_core
