#pragma once
// The verified download of a release's installer: listed with its SHA-256
// in the release's "SHA256SUMS", fetched through `fetch_checked`, made
// executable. Starting it is the caller's business; nothing here runs it.
//
// `download` blocks and runs on a job's thread; the window may read and
// stop the progress record meanwhile.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/setup/progress.hpp"
#include "zvk_launcher/updates/fetch.hpp"
#include "zvk_launcher/updates/release.hpp"

namespace zvk_launcher::updates {

// The lines of a checksum list as `sha256sum` writes them: file name to
// lower-cased hash; only 64-character hashes are taken, a later line wins.
std::map<std::string, std::string> checksums(std::string_view text);

// Whether an asset's name may stand as a file name in the download folder:
// no "/" or "\", no NUL, not empty, not starting with ".".
bool plain_file_name(std::string_view name);

// The installer downloaded into `folder` (made with its parents) under its
// asset's name, checked against its listed size and hash, mode 755.
Result<std::filesystem::path> download(const Release& release, const std::filesystem::path& folder,
                                       setup::Progress& progress, const Limits& limits = {});

// "{library}/downloads", or without a library a fresh folder of our own
// inside the system's temporary folder (never one planted under a
// guessable name).
Result<std::filesystem::path> download_folder(const std::optional<std::filesystem::path>& library);

}  // namespace zvk_launcher::updates
