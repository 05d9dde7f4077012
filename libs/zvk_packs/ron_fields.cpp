/*
 * Takes strings, optional values and pair lists out of parsed ron values, handing the first error
 * straight back so that a failed read never yields a partial list.
 */
#include "zvk_packs/ron_fields.hpp"

namespace zvk_packs::detail {

ron::Result<void> required_string(const ron::Record& rec, std::string_view field, std::string& out) {
    auto found = rec.require(field);
    if (!found) return tl::unexpected(found.error());
    auto text = ron::as_string(**found);
    if (!text) return tl::unexpected(text.error());
    // `out` is assigned only after both checks, so a failed read leaves the caller's string as it
    // was.
    out = std::move(*text);
    return {};
}

ron::Result<const ron::Value*> optional_field(const ron::Record& rec, std::string_view field, bool implicit_some) {
    auto found = rec.find(field);
    if (!found) return tl::unexpected(found.error());
    // Absence is a success holding null, so callers must test the result first and the pointer
    // second.
    if (!*found) return nullptr;
    return ron::as_option(**found, implicit_some);
}

ron::Result<std::vector<std::pair<std::string, std::string>>> id_version_pairs(const ron::Value& v) {
    auto items = ron::as_list(v, "a list of (id, version) pairs");
    if (!items) return tl::unexpected(items.error());
    std::vector<std::pair<std::string, std::string>> out;
    for (const ron::Value& item : **items) {
        // The size 2 asked for here is what allows the indexing with [0] and [1] below.
        auto pair = ron::as_tuple(item, 2, "an (id, version) pair");
        if (!pair) return tl::unexpected(pair.error());
        auto id = ron::as_string((**pair)[0]);
        if (!id) return tl::unexpected(id.error());
        auto version = ron::as_string((**pair)[1]);
        if (!version) return tl::unexpected(version.error());
        out.emplace_back(std::move(*id), std::move(*version));
    }
    return out;
}

}  // namespace zvk_packs::detail
