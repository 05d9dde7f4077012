/*
 * Turns store records into installed packs, and a submission into a report for its reviewer. Both
 * share one path: link rule, download folder, checked fetch, then the manifest's id and version
 * compared with the target before the archive is installed. A collection install repeats the
 * single install for the items that need it, in order. Errors are passed up as text and end the
 * call at the step where they arose.
 */
#include "zvk_launcher/store/install.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "zvk_launcher/store/links.hpp"
#include "zvk_launcher/updates/fetch.hpp"
#include "zvk_packs/archive.hpp"
#include "zvk_packs/slots.hpp"

namespace zvk_launcher::store {

namespace {

namespace fs = std::filesystem;

// Exactly 64 ASCII hexadecimal digits in either case; 63 digits followed by "g" fail on the last
// character, an empty text on its length.
bool proper_sha256(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

Result<void> make_folder(const fs::path& folder) {
    std::error_code ec;
    // create_directories also returns false for a folder that is already there, so success is read
    // from `ec`.
    fs::create_directories(folder, ec);
    if (ec) return failure(fmt::format("{}: {}", folder.string(), ec.message()));
    return {};
}

// The checked download of the target's link to `file`, then its manifest.
Result<zvk_packs::Manifest> fetch_manifest(const Target& target, const fs::path& file, setup::Progress& progress) {
    auto fetched = updates::fetch_checked(direct(target.url), file, target.size, target.sha256, progress);
    if (!fetched) return failure(fetched.error().text());
    auto manifest = zvk_packs::archive::manifest(file);
    if (!manifest) return failure(manifest.error().text());
    return std::move(*manifest);
}

// Removed on every way out of the scope; a failed removal is ignored.
struct RemovedAfter {
    fs::path path;
    // remove_all takes a single file or a whole tree, so one guard serves both the download and
    // the test folder. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    ~RemovedAfter() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

// Filled by position, so the order must follow the fields of Target. Listing and size are both
// 64-bit numbers there, and swapping them would still compile.
Target Target::of(const Listed& l) { return {l.id, l.version, l.url, l.sha256, l.listing, l.size}; }

Target Target::of(const CollectionItem& i) { return {i.id, i.version, i.url, i.sha256, i.listing, i.size}; }

Result<zvk_packs::Pack> install_target(const Target& target, const fs::path& downloads, const fs::path& packs,
                                       setup::Progress& progress) {
    if (auto ok = check_link_rule(target.url); !ok) return failure(ok.error().text());
    // Before any network use: a listing without a checksum is never fetched.
    if (!proper_sha256(target.sha256)) return failure("the store's listing has no proper checksum");
    if (auto ok = make_folder(downloads); !ok) return failure(ok.error().text());
    // Set up before the fetch, so that a failed download, a wrong manifest and a failed install
    // all delete the file.
    const RemovedAfter file{downloads / fmt::format("store-{}.zvkpack", target.listing)};
    auto manifest = fetch_manifest(target, file.path, progress);
    if (!manifest) return failure(manifest.error().text());
    // A matching checksum only proves that these are the recorded bytes; the manifest inside can
    // still name another pack or version.
    if (manifest->id != target.id || manifest->version != target.version)
        return failure(fmt::format("the file is {} {}, not the listed {} {}: not installed", manifest->id,
                                   manifest->version, target.id, target.version));
    auto pack = zvk_packs::archive::install(file.path, packs);
    if (!pack) return failure(pack.error().text());
    return std::move(*pack);
}

Result<Installed> install_collection(const Collection& collection,
                                     const std::map<std::string, std::string>& installed_versions,
                                     const fs::path& downloads, const fs::path& packs, setup::Progress& progress) {
    Installed out;
    const std::size_t n = collection.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        const CollectionItem& item = collection.items[i];
        // Tested before the version, so an unlisted item is reported as unlisted even when that
        // version is installed.
        if (!item.listed) {
            out.unlisted.push_back(item.name);
            continue;
        }
        if (const auto have = installed_versions.find(item.id);
            have != installed_versions.end() && have->second == item.version) {
            out.current.push_back(item.name);
            continue;
        }
        // Counts places in the collection, skipped items included: the third of three shows "(3 of
        // 3)" even if it is the first to be installed.
        progress.on(fmt::format("{} ({} of {})", item.name, i + 1, n));
        auto pack = install_target(Target::of(item), downloads, packs, progress);
        if (!pack) return failure(fmt::format("{}: {}", item.name, pack.error().text()));
        out.installed.push_back(item.name);
        out.listings.push_back(item.listing);
    }
    return out;
}

std::string contents_of(const std::vector<std::string>& slots) {
    if (slots.empty()) return "nothing the remaster reads";
    std::map<std::string, std::size_t> groups;  // std::string's order is byte order
    // Without a slash, find gives npos and substr keeps the whole slot: "top" counts under "top",
    // "a/b/c" and "a/d" both under "a".
    for (const std::string& slot : slots) ++groups[slot.substr(0, slot.find('/'))];
    std::string out;
    for (const auto& [part, count] : groups) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {}", count, part);
    }
    return out;
}

Result<Checked> check_submission(const Target& target, const fs::path& folder, setup::Progress& progress) {
    if (auto ok = check_link_rule(target.url); !ok) return failure(ok.error().text());
    if (auto ok = make_folder(folder); !ok) return failure(ok.error().text());
    const fs::path file = folder / fmt::format("review-{}.zvkpack", target.listing);
    auto manifest = fetch_manifest(target, file, progress);
    if (!manifest) return failure(manifest.error().text());
    if (manifest->id != target.id || manifest->version != target.version)
        return failure(fmt::format("the file is {} {}, not the submitted {} {}", manifest->id, manifest->version,
                                   target.id, target.version));
    const RemovedAfter test{folder / fmt::format("review-{}", target.listing)};
    {
        std::error_code ec;
        // Leftovers of an earlier check could otherwise be reported as part of this pack.
        fs::remove_all(test.path, ec);
    }
    auto pack = zvk_packs::archive::install(file, test.path);
    if (!pack) return failure(pack.error().text());
    // The result is built before `test` goes out of scope, so slots and check run while the
    // installed files still exist.
    return Checked{file, std::move(*manifest), contents_of(zvk_packs::slots(*pack)), zvk_packs::check(*pack)};
}

}  // namespace zvk_launcher::store
