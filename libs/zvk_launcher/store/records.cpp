/*
 * Reads the store's JSON into the catalogue's record structs and tests a record's version
 * requirement. Each `decode` owns one fault and hands it by reference to the `Fields` readers and
 * the per-record functions, so a problem at any depth comes back through that single variable.
 * Nested records receive their JSON value together with its path, which lets a fault say where it
 * lies. The output is written whether or not a fault arises, so a caller must look at the returned
 * fault before using the record.
 */
#include "zvk_launcher/store/records.hpp"

#include "semver/requirement.hpp"
#include "zvk_core/text.hpp"
#include "zvk_launcher/http/json.hpp"

namespace zvk_launcher::store {
namespace {

using nlohmann::json;
using http::Fields;
using Fault = std::optional<std::string>;

Author author_of(const json& v, const std::string& where, Fault& fault) {
    Fields f(v, where, fault);
    return {f.text("id"), f.text("name")};
}

Rating rating_of(const json& v, const std::string& where, Fault& fault) {
    Fields f(v, where, fault);
    Rating r;
    // The average stays an optional, so a pack without ratings is distinct from one rated 0.
    r.average = f.number_or_null("average");
    r.count = f.u32("count");
    return r;
}

Listed listed_of(const json& v, const std::string& where, Fault& fault) {
    Fields f(v, where, fault);
    Listed l;
    l.id = f.text("id");
    l.name = f.text("name");
    l.version = f.text("version");
    l.kind = f.text("kind");
    l.description = f.text_or_empty("description");
    // The value and its path go down as a pair; passing the path of another member would make a
    // fault name the wrong place.
    l.author = author_of(f.member("author"), f.at("author"), fault);
    // An absent requirement ends up as the empty string, which `engine_fits` treats as no
    // restriction.
    l.engine = f.text_or_empty("engine");
    l.licence = f.text_or_empty("licence");
    l.listing = f.u64("listing");
    l.url = f.text("url");
    l.sha256 = f.text("sha256");
    l.size = f.u64("size");
    l.rating = rating_of(f.member("rating"), f.at("rating"), fault);
    l.installs = f.u64_or_zero("installs");
    l.updated = f.text_or_empty("updated");
    return l;
}

Version version_of(const json& v, const std::string& where, Fault& fault) {
    Fields f(v, where, fault);
    Version out;
    out.listing = f.u64("listing");
    out.version = f.text("version");
    return out;
}

CollectionSummary summary_of(const json& v, const std::string& where, Fault& fault) {
    Fields f(v, where, fault);
    CollectionSummary s;
    s.id = f.text("id");
    s.name = f.text("name");
    s.description = f.text_or_empty("description");
    s.author = author_of(f.member("author"), f.at("author"), fault);
    s.revision = f.u32("revision");
    s.packs = f.u32("packs");
    s.complete = f.flag("complete");
    s.updated = f.text("updated");
    return s;
}

CollectionItem item_of(const json& v, const std::string& where, Fault& fault) {
    Fields f(v, where, fault);
    CollectionItem i;
    i.enabled = f.flag("enabled");
    i.listing = f.u64("listing");
    i.id = f.text("id");
    i.name = f.text("name");
    i.version = f.text("version");
    i.kind = f.text("kind");
    i.engine = f.text_or_empty("engine");
    i.url = f.text("url");
    i.sha256 = f.text("sha256");
    i.size = f.u64("size");
    i.listed = f.flag("listed");
    return i;
}

}  // namespace

bool engine_fits(const std::string& engine, const semver::Version& version) {
    // Trimmed first, so a requirement of spaces such as "  " counts as blank and never reaches the
    // parser.
    if (zvk_core::trim_white_space(engine).empty()) return true;
    const auto requirement = semver::Requirement::parse(engine);
    // A failed parse gives an empty result, and the && returns false before `matches` could touch
    // it.
    return requirement && requirement->matches(version);
}

bool Listed::fits(const Listed& listing, const semver::Version& version) { return engine_fits(listing.engine, version); }

// Follows the same rule as `Listed::fits`, so a pack is judged alike in the catalogue and in a
// collection.
bool CollectionItem::fits(const CollectionItem& item, const semver::Version& version) {
    return engine_fits(item.engine, version);
}

Fault decode(const json& value, Listed& out) {
    Fault fault;
    // The record is the top of the document, hence the empty path.
    out = listed_of(value, "", fault);
    return fault;
}

Fault decode(const json& value, Page& out) {
    Fault fault;
    Fields f(value, "", fault);
    // `list_of` gets the element reader as a function, so list elements and a single decoded
    // `Listed` share one set of rules.
    out.packs = http::list_of<Listed>(f.member("packs"), "packs", fault, listed_of);
    out.more = f.flag("more");
    return fault;
}

Fault decode(const json& value, PackPage& out) {
    Fault fault;
    Fields f(value, "", fault);
    out.id = f.text("id");
    out.versions = http::list_of<Version>(f.member("versions"), "versions", fault, version_of);
    return fault;
}

Fault decode(const json& value, CollectionSummary& out) {
    Fault fault;
    out = summary_of(value, "", fault);
    return fault;
}

Fault decode(const json& value, CollectionItem& out) {
    Fault fault;
    out = item_of(value, "", fault);
    return fault;
}

Fault decode(const json& value, Collection& out) {
    Fault fault;
    // The whole value is passed, not a member of it, because the summary's members lie at the same
    // level as "items".
    out.summary = summary_of(value, "", fault);
    Fields f(value, "", fault);
    out.items = http::list_of<CollectionItem>(f.member("items"), "items", fault, item_of);
    return fault;
}

Fault decode(const json& value, CollectionPage& out) {
    Fault fault;
    Fields f(value, "", fault);
    out.collections = http::list_of<CollectionSummary>(f.member("collections"), "collections", fault, summary_of);
    out.more = f.flag("more");
    return fault;
}

}  // namespace zvk_launcher::store
