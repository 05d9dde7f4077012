/*
 * Rewrites share links into links that give the file, and measures a link by downloading it once.
 * The host decides which rewriting applies; a link that fits none, or a Google Drive link without
 * a usable id, passes through as it is. The link check applies the rule to the author's link first
 * and only then rewrites and fetches it.
 */
#include "zvk_launcher/store/links.hpp"

#include <fmt/format.h>

#include <system_error>

#include "zvk_core/text.hpp"
#include "zvk_launcher/account/encoding.hpp"
#include "zvk_launcher/http/url.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_launcher/setup/progress.hpp"
#include "zvk_launcher/updates/fetch.hpp"

namespace zvk_launcher::store {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kOneDriveShort = "1drv.ms";
constexpr std::string_view kOneDriveWeb = "onedrive.live.com";
// The leading dot makes this match subdomains only: "team.sharepoint.com" fits,
// "evil-sharepoint.com" does not.
constexpr std::string_view kSharePoint = ".sharepoint.com";
constexpr std::string_view kDriveWeb = "drive.google.com";
constexpr std::string_view kDriveDownload = "drive.usercontent.google.com";

bool drive_id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// The path form wins over the query. Once the marker is found, a bad id there gives nothing, even
// if the query has a good "id=".
std::optional<std::string> google_drive_id(std::string_view link) {
    std::string_view candidate;
    constexpr std::string_view marker = "/file/d/";
    if (const auto at = link.find(marker); at != std::string_view::npos) {
        candidate = link.substr(at + marker.size());
        // A second marker ends the id, so "abcdefghij/file/d/zzzzzzzzzz" gives "abcdefghij".
        candidate = candidate.substr(0, candidate.find(marker));
        candidate = candidate.substr(0, candidate.find_first_of("/?#"));
    } else if (const auto q = link.find('?'); q != std::string_view::npos) {
        std::string_view rest = link.substr(q + 1);
        bool found = false;
        for (;;) {
            const auto amp = rest.find('&');
            const std::string_view piece = rest.substr(0, amp);
            // Pieces are split at "&" and must begin with "id=", so "xid=abcdefghijk" is passed
            // over.
            if (piece.starts_with("id=")) {
                candidate = piece.substr(3);
                found = true;
                break;
            }
            if (amp == std::string_view::npos) break;
            rest.remove_prefix(amp + 1);
        }
        if (!found) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (candidate.size() < 10) return std::nullopt;
    for (const char c : candidate)
        if (!drive_id_char(c)) return std::nullopt;
    return std::string(candidate);
}

std::string direct(std::string_view link) {
    std::string_view rest = link;
    while (rest.starts_with("https://")) rest.remove_prefix(8);
    const std::string host = zvk_core::ascii_lower(rest.substr(0, rest.find_first_of("/?")));
    if (host == kOneDriveShort || host == kOneDriveWeb)
        return fmt::format("https://api.onedrive.com/v1.0/shares/u!{}/root/content",
                           account::b64url(zvk_core::as_bytes(link)));
    if (host.size() >= kSharePoint.size() && host.ends_with(kSharePoint)) {
        if (link.find("download=1") != std::string_view::npos) return std::string(link);
        // "&" if the link has a query already, otherwise "?" to start one.
        return fmt::format("{}{}download=1", link, link.find('?') != std::string_view::npos ? "&" : "?");
    }
    if (host == kDriveWeb || host == kDriveDownload) {
        if (const auto id = google_drive_id(link))
            return fmt::format("https://{}/download?id={}&export=download&confirm=t", kDriveDownload, *id);
    }
    return std::string(link);
}

Result<void> check_link_rule(std::string_view link) { return http::check_link_rule(link); }

Result<LinkCheck> check_link(std::string_view link, const fs::path& folder) {
    if (auto rule = check_link_rule(link); !rule) return tl::unexpected(rule.error());
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return failure(fmt::format("{}: {}", setup::lossy(folder), ec.message()));
    const std::string url = direct(link);
    const fs::path file = folder / "link-check.zvkpack";
    setup::Progress progress;
    // No size or checksum is expected yet; both are learned from this download.
    auto got = updates::fetch_checked(url, file, std::nullopt, std::nullopt, progress);
    // Removed before the result is looked at, so a failed download is cleared too.
    fs::remove(file, ec);
    if (!got) return tl::unexpected(got.error());
    return LinkCheck{url, got->sha256, got->size};
}

}  // namespace zvk_launcher::store
