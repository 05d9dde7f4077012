#pragma once
// Store links turned into installed packs: the checked download against
// the size and SHA-256 the store recorded, then a look at the archive's
// manifest before anything is installed. Everything here blocks and runs
// on a job's thread; nothing is kept between calls.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "zvk_launcher/error.hpp"
#include "zvk_launcher/setup/progress.hpp"
#include "zvk_launcher/store/records.hpp"
#include "zvk_packs/checks.hpp"
#include "zvk_packs/manifest.hpp"
#include "zvk_packs/pack.hpp"

namespace zvk_launcher::store {

// What to download, and which pack version it must hold.
struct Target {
    std::string id;
    std::string version;
    std::string url;
    std::string sha256;
    std::uint64_t listing = 0;
    std::uint64_t size = 0;

    static Target of(const Listed& listed);
    static Target of(const CollectionItem& item);
};

// What a collection install did, by item name.
struct Installed {
    std::vector<std::string> installed;
    std::vector<std::uint64_t> listings;  // of `installed`, in the same order
    std::vector<std::string> current;     // that version is installed already
    std::vector<std::string> unlisted;
};

// What a reviewer's check of a submission found.
struct Checked {
    std::filesystem::path file;  // the download, left for the reviewer
    zvk_packs::Manifest manifest;
    std::string contents;  // "1 models, 2 textures", or "nothing the remaster reads"
    std::vector<zvk_packs::Finding> findings;
};

// Downloads the target to "store-{listing}.zvkpack" in `downloads`, checks
// that it is the listed pack and version and installs it into `packs`. The
// download is gone afterwards, whatever happened.
Result<zvk_packs::Pack> install_target(const Target& target, const std::filesystem::path& downloads,
                                       const std::filesystem::path& packs, setup::Progress& progress);

// Installs the collection's listed items whose version is not the one in
// `installed_versions` (pack id to version), one after another; the first
// failure stops the call, "{item name}: {failure}", and what was installed
// before it stays.
Result<Installed> install_collection(const Collection& collection,
                                     const std::map<std::string, std::string>& installed_versions,
                                     const std::filesystem::path& downloads, const std::filesystem::path& packs,
                                     setup::Progress& progress);

// Downloads a submission to "review-{listing}.zvkpack" in `folder` (kept),
// installs it into the test folder "review-{listing}" there and reports
// what it holds and what the pack check finds; the test folder is removed.
Result<Checked> check_submission(const Target& target, const std::filesystem::path& folder, setup::Progress& progress);

// The slots grouped by their first path part: "{count} {part}" in byte
// order of the part, joined with ", ".
std::string contents_of(const std::vector<std::string>& slots);

}  // namespace zvk_launcher::store
