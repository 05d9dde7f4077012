/*
 * Turns the JSON text of a release list into ordered `Release` records and picks the one to offer
 * as an update. `parse` reads the records through small readers that share one `Fault`: the first
 * problem found is kept, and it refuses the whole list. `version_of` reads the tags both for the
 * sorting and for `newer`, which scans every release and so does not need a sorted list.
 */
#include "zvk_launcher/updates/release.hpp"

#include <algorithm>

#include "zvk_core/text.hpp"
#include "zvk_launcher/http/json.hpp"

namespace zvk_launcher::updates {
namespace {

using nlohmann::json;
using http::Fields;
using Fault = std::optional<std::string>;

// A member that may be missing or null.
std::optional<std::string> optional_text(const json& record, const char* key, const std::string& where, Fault& fault) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (!fault) fault = where + "." + key + ": not text";
    return std::nullopt;
}

// A missing member reads as false, but null is a fault here, unlike in `optional_text`.
bool flag_or_false(const json& record, const char* key, const std::string& where, Fault& fault) {
    if (!record.is_object()) return false;
    const auto it = record.find(key);
    if (it == record.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (!fault) fault = where + "." + key + ": not true or false";
    return false;
}

Asset asset_of(const json& v, const std::string& where, Fault& fault) {
    Fields f(v, where, fault);
    Asset a;
    a.name = f.text("name");
    a.browser_download_url = f.text("browser_download_url");
    a.size = f.u64_or_zero("size");
    return a;
}

Release release_of(const json& v, const std::string& where, Fault& fault) {
    Fields f(v, where, fault);
    Release r;
    r.tag_name = f.text("tag_name");
    r.name = optional_text(v, "name", where, fault);
    r.body = optional_text(v, "body", where, fault);
    r.published_at = optional_text(v, "published_at", where, fault);
    r.prerelease = flag_or_false(v, "prerelease", where, fault);
    r.draft = flag_or_false(v, "draft", where, fault);
    // Subscripting a const object with a key it lacks is undefined in nlohmann::json, so the
    // member is looked for first; without it the release has no assets.
    if (v.is_object() && v.contains("assets")) r.assets = http::list_of<Asset>(v["assets"], f.at("assets"), fault, asset_of);
    return r;
}

}  // namespace

semver::Version current() { return semver::Version{0, 1, 4, {}, {}}; }

std::optional<semver::Version> version_of(std::string_view tag) {
    while (tag.starts_with('v')) tag.remove_prefix(1);
    auto version = semver::Version::parse(tag);
    if (!version) return std::nullopt;
    return std::move(*version);
}

std::string Release::title() const {
    if (name && !zvk_core::trim_white_space(*name).empty()) return *name;
    return tag_name;
}

// Works on bytes and does not check for a date: a text of ten bytes or fewer comes back whole, as
// does one where the cut would split a UTF-8 character.
std::string Release::date() const {
    if (!published_at) return {};
    const std::string& at = *published_at;
    // The eleventh byte must begin a character for the cut to be whole.
    if (at.size() <= 10 || (static_cast<unsigned char>(at[10]) & 0xC0) == 0x80) return at;
    return at.substr(0, 10);
}

std::optional<Asset> Release::installer() const {
    for (const Asset& asset : assets)
        if (zvk_core::ascii_lower(asset.name).ends_with(".appimage")) return asset;
    return std::nullopt;
}

Result<std::vector<Release>> parse(std::string_view text) {
    auto value = http::parse_json(text);
    if (!value) return failure("the releases do not read: " + value.error().text());
    Fault fault;
    std::vector<Release> all = http::list_of<Release>(*value, "the releases", fault, release_of);
    if (fault) return failure("the releases do not read: " + *fault);
    // Drafts go only after the fault check, so a draft that does not read still refuses the list.
    std::erase_if(all, [](const Release& r) { return r.draft; });
    struct Keyed {
        std::optional<semver::Version> version;
        Release release;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(all.size());
    // A braced list is evaluated left to right, so the tag is read before the release is moved
    // from.
    for (Release& r : all) keyed.push_back({version_of(r.tag_name), std::move(r)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Two unreadable tags count as equal, which keeps the ordering strict, as the sort
        // requires, and leaves them in list order.
        if (!a.version || !b.version) return a.version.has_value() && !b.version.has_value();
        return *a.version > *b.version;
    });
    std::vector<Release> out;
    out.reserve(keyed.size());
    for (Keyed& k : keyed) out.push_back(std::move(k.release));
    return out;
}

std::optional<Release> newer(const std::vector<Release>& releases, const semver::Version& version) {
    const Release* best = nullptr;
    std::optional<semver::Version> best_version;
    for (const Release& r : releases) {
        if (r.prerelease) continue;
        auto v = version_of(r.tag_name);
        if (!v || !(*v > version)) continue;
        // Only a lesser version is skipped, so an equal one that comes later replaces the best.
        if (best_version && *v < *best_version) continue;
        best = &r;
        best_version = std::move(v);
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace zvk_launcher::updates
