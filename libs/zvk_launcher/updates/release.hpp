#pragma once
// The launcher's published releases: the records of the release list, its
// reading and order, and which release is an update for this launcher.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "semver/version.hpp"
#include "zvk_launcher/error.hpp"

namespace zvk_launcher::updates {

struct Asset {
    std::string name;
    std::string browser_download_url;
    std::uint64_t size = 0;
};

struct Release {
    std::string tag_name;
    std::optional<std::string> name{};
    std::optional<std::string> body{};
    std::optional<std::string> published_at{};
    bool prerelease = false;
    bool draft = false;
    std::vector<Asset> assets{};

    // The name unless it is blank, else the tag.
    std::string title() const;
    // The date part of the publication time; empty when there is none.
    std::string date() const;
    // The first asset whose name ends with ".appimage", letter case ignored.
    std::optional<Asset> installer() const;
};

// This launcher's own version, 0.1.4.
semver::Version current();

// The tag read as a version after every leading lower-case "v".
std::optional<semver::Version> version_of(std::string_view tag);

// The list without drafts, greatest version first, releases whose tag does
// not read last; a stable order otherwise.
Result<std::vector<Release>> parse(std::string_view text);

// The greatest release above `version` that is not a pre-release (of equal
// ones the last in the list).
std::optional<Release> newer(const std::vector<Release>& releases, const semver::Version& version);

}  // namespace zvk_launcher::updates
