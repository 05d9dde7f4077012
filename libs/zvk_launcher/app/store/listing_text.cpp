/*
 * Turns a store listing into the short texts of its tile and decides what the tile's button
 * offers. The facts line puts together the listing's own values, with a wording of its own for a
 * missing rating and for a single install. The offer weighs the engine requirement first, then
 * whether a version is installed, then which of the two versions is newer.
 */
#include "zvk_launcher/app/store/listing_text.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace zvk_launcher::app::store {

std::string size_text(std::uint64_t bytes) {
    const double megabytes = static_cast<double>(bytes) / 1'000'000.0;
    // 99,999 bytes are below 0.1 MB and round to "100 KB", while 100,000 give "0.1 MB". The floor
    // of 1 keeps 0 bytes from reading "0 KB".
    if (megabytes < 0.1) return fmt::format("{:.0f} KB", std::max(1.0, static_cast<double>(bytes) / 1000.0));
    return fmt::format("{:.1f} MB", megabytes);
}

std::string facts(const zvk_launcher::store::Listed& l) {
    // Without a finite average the count is left out as well.
    const std::string rating =
        l.rating.average && std::isfinite(*l.rating.average)
            ? fmt::format("★ {:.1f} ({})", static_cast<double>(*l.rating.average), l.rating.count)
            : std::string("not rated yet");
    const std::string installs = l.installs == 1 ? std::string("1 install") : fmt::format("{} installs", l.installs);
    return fmt::format("{}  ·  {}  ·  {}  ·  {}", l.version, size_text(l.size), rating, installs);
}

Offer offer(const zvk_launcher::store::Listed& listing, const std::optional<std::string>& installed,
            const semver::Version& engine) {
    using Kind = Offer::Kind;
    // Comes first, so a listing that does not fit this engine gives `Needs` even when that very
    // version is installed.
    if (!zvk_launcher::store::Listed::fits(listing, engine)) return {Kind::Needs, listing.engine};
    if (!installed) return {Kind::Install};
    const auto have = semver::Version::parse(*installed);
    const auto listed = semver::Version::parse(listing.version);
    // An installed version newer than the listed one counts as installed, so no downgrade is
    // offered.
    if (have && listed) return {*have >= *listed ? Kind::Installed : Kind::Update};
    // When either version does not parse there is no order between them, and only equal text
    // counts as installed.
    return {*installed == listing.version ? Kind::Installed : Kind::Update};
}

}  // namespace zvk_launcher::app::store
