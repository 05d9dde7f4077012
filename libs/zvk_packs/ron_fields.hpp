#pragma once
// Field readers the pack files share on top of ron's record reader (internal).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ron/read.hpp"

namespace zvk_packs::detail {

// A field that must be present and hold a string.
ron::Result<void> required_string(const ron::Record& rec, std::string_view field, std::string& out);

// The value inside `Some(..)`; nullptr when the field is absent or `None`.
// With `implicit_some` a bare value stands for `Some` of itself.
ron::Result<const ron::Value*> optional_field(const ron::Record& rec, std::string_view field, bool implicit_some);

// A present field's string inside `Some(..)` into `out`; absent or `None`
// leaves `out` empty.
template <class Text>
ron::Result<void> optional_string(const ron::Record& rec, std::string_view field, bool implicit_some,
                                  std::optional<Text>& out) {
    auto inner = optional_field(rec, field, implicit_some);
    if (!inner) return tl::unexpected(inner.error());
    if (!*inner) return {};
    auto text = ron::as_string(**inner);
    if (!text) return tl::unexpected(text.error());
    out = Text(std::move(*text));
    return {};
}

// A list of (pack id, pack version) pairs of texts.
ron::Result<std::vector<std::pair<std::string, std::string>>> id_version_pairs(const ron::Value& v);

}  // namespace zvk_packs::detail
