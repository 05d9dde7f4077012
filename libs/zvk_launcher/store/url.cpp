/*
 * Builds the catalogue's request addresses. `store_url` supplies a base, and the two page builders
 * take a base as an argument, cut its trailing slashes, write sort and page, and append the search
 * words in escaped form.
 */
#include "zvk_launcher/store/url.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "zvk_core/text.hpp"

namespace zvk_launcher::store {
namespace {

constexpr const char* kBuiltIn = "https://store.zvkremastered.io";

std::string search(std::string_view text) {
    const std::string_view words = zvk_core::trim_white_space(text);
    // Blank text adds no parameter at all; "  cup hoops  " becomes "&q=cup%20hoops".
    return words.empty() ? std::string() : "&q=" + escape(words);
}

}  // namespace

std::string store_url() {
    const char* value = std::getenv("ZVK_STORE_URL");
    if (value != nullptr && zvk_core::is_utf8(value)) return value;
    return kBuiltIn;
}

std::string_view trimmed(std::string_view base) {
    while (base.ends_with('/')) base.remove_suffix(1);
    return base;
}

std::string escape(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        // Plain char may be signed, so the byte is made unsigned before the range tests and the
        // hexadecimal output. Escaping works on bytes: "é" in UTF-8 becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain)
            out += ch;
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::string_view word(Sort sort) {
    switch (sort) {
        case Sort::Rating: return "rating";
        case Sort::Installs: return "installs";
        case Sort::Name: return "name";
        case Sort::New: break;
    }
    // Reached for `New` and also for a value outside the enumerators, so the sort parameter is
    // never empty.
    return "new";
}

std::string page_url(std::string_view base, const Query& query) {
    std::string url = fmt::format("{}/packs?sort={}&page={}", trimmed(base), word(query.sort),
                                  query.page == 0 ? 1u : query.page);
    url += search(query.text);
    if (query.kind) url += "&kind=" + *query.kind;
    return url;
}

std::string collections_url(std::string_view base, std::string_view text, bool by_name, std::uint32_t page) {
    return fmt::format("{}/collections?sort={}&page={}", trimmed(base), by_name ? "name" : "new", page == 0 ? 1u : page) +
           search(text);
}

}  // namespace zvk_launcher::store
