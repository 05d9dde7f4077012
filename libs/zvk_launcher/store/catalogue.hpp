#pragma once
// The catalogue's four GET calls. None needs the account; each fails with
// a ready-to-show text. They block: job threads only.

#include <optional>
#include <string>
#include <string_view>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/store/records.hpp"
#include "zvk_launcher/store/url.hpp"

namespace zvk_launcher::store {

Result<Page> browse(std::string_view base, const Query& query);
// None when the store answers 404. The id is escaped into the path.
Result<std::optional<PackPage>> pack(std::string_view base, std::string_view id);
Result<CollectionPage> browse_collections(std::string_view base, std::string_view text, bool by_name,
                                          std::uint32_t page);
Result<Collection> collection(std::string_view base, std::string_view id);

}  // namespace zvk_launcher::store
