#include "zvk_packs/ron_fields.hpp"

namespace zvk_packs::detail {

ron::Result<void> required_string(const ron::Record& rec, std::string_view field, std::string& out) {
    auto found = rec.require(field);
    if (!found) return tl::unexpected(found.error());
    auto text = ron::as_string(**found);
    if (!text) return tl::unexpected(text.error());
    out = std::move(*text);
    return {};
}

ron::Result<const ron::Value*> optional_field(const ron::Record& rec, std::string_view field, bool implicit_some) {
    auto found = rec.find(field);
    if (!found) return tl::unexpected(found.error());
    if (!*found) return nullptr;
    return ron::as_option(**found, implicit_some);
}

}  // namespace zvk_packs::detail
