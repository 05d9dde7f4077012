#pragma once
// What a store listing's tile says: its one-line facts, and what its
// button offers against the installed version and this launcher's engine.

#include <optional>
#include <string>

#include "semver/version.hpp"
#include "zvk_launcher/store/records.hpp"

namespace zvk_launcher::app::store {

struct Offer {
    enum class Kind { Install, Update, Installed, Needs };
    Kind kind = Kind::Install;
    std::string engine{};  // for `Needs`: the listing's requirement as given

    bool operator==(const Offer&) const = default;
};

// "{version}  ·  {size}  ·  {rating}  ·  {installs}".
std::string facts(const zvk_launcher::store::Listed& listing);

// Kilobytes without decimals (at least 1) below 0.1 MB, else megabytes
// with one decimal; decimal units.
std::string size_text(std::uint64_t bytes);

Offer offer(const zvk_launcher::store::Listed& listing, const std::optional<std::string>& installed,
            const semver::Version& engine);

}  // namespace zvk_launcher::app::store
