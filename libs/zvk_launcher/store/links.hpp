#pragma once
// Authors' download links: share links of file-sharing services turned
// into links that give the file itself, and one link downloaded once to
// learn its size and SHA-256.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_launcher/error.hpp"

namespace zvk_launcher::store {

// The link to download instead of a OneDrive, SharePoint or Google Drive
// share link; any other link unchanged.
std::string direct(std::string_view link);

// The file id of a Google Drive link: 10 or more letters, digits, "-", "_".
std::optional<std::string> google_drive_id(std::string_view link);

// "{link}: only https:// links are downloaded" unless the link is https or
// plain http to a local test server.
Result<void> check_link_rule(std::string_view link);

struct LinkCheck {
    std::string direct;  // the link downloaded
    std::string sha256;  // lower-case hexadecimal
    std::uint64_t size = 0;
};

// Downloads the link once into "link-check.zvkpack" in `folder` (made with
// its parents) and deletes it again.
Result<LinkCheck> check_link(std::string_view link, const std::filesystem::path& folder);

}  // namespace zvk_launcher::store
