#pragma once
// Fetching the launcher's release list from the code-hosting service.
//
// `fetch` blocks; it runs on a job's thread or in a command-line tool.

#include <string>
#include <string_view>
#include <vector>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/updates/release.hpp"

namespace zvk_launcher::updates {

// `ZVK_RELEASES_URL` when it is set and valid UTF-8 (unchanged, even
// empty), else the built-in list of ten releases. Reads the environment at
// every call.
std::string releases_url();

// The list read by `parse`; a 404 as "No releases are published yet.".
Result<std::vector<Release>> fetch(std::string_view url);

}  // namespace zvk_launcher::updates
