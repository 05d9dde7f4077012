#pragma once
// The store's base address and the URL texts of the catalogue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zvk_launcher::store {

// `ZVK_STORE_URL` when it is set and valid UTF-8 (unchanged, even empty),
// else the built-in endpoint. Reads the environment at every call.
std::string store_url();

// The base without its trailing "/" characters, however many.
std::string_view trimmed(std::string_view base);

// Every byte but A-Z, a-z, 0-9 and "-._~" as "%XY" (upper-case digits).
std::string escape(std::string_view text);

enum class Sort { New, Rating, Installs, Name };
std::string_view word(Sort sort);

struct Query {
    std::string text{};                 // the search words as typed
    std::optional<std::string> kind{};  // "Visual" or "Gameplay"; none for all
    std::uint32_t page = 1;             // from 1; 0 is sent as 1
    Sort sort = Sort::New;
};

// "{base}/packs?sort=..&page=..[&q=..][&kind=..]".
std::string page_url(std::string_view base, const Query& query);

// "{base}/collections?sort=name|new&page=..[&q=..]".
std::string collections_url(std::string_view base, std::string_view text, bool by_name, std::uint32_t page);

}  // namespace zvk_launcher::store
