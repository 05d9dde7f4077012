#pragma once
// The catalogue's records as the store writes them in JSON, and whether a
// record's remaster-version requirement admits a version.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "semver/version.hpp"

namespace zvk_launcher::store {

struct Author {
    std::string id;
    std::string name;
};

struct Rating {
    std::optional<float> average{};  // none when missing or null
    std::uint32_t count = 0;
};

// One listed version of a pack.
struct Listed {
    std::string id;
    std::string name;
    std::string version;
    std::string kind;
    std::string description{};
    Author author{};
    std::string engine{};  // a version requirement; empty: any
    std::string licence{};
    std::uint64_t listing = 0;
    std::string url{};
    std::string sha256{};
    std::uint64_t size = 0;
    Rating rating{};
    std::uint64_t installs = 0;
    std::string updated{};

    static bool fits(const Listed& listing, const semver::Version& version);
};

struct Page {
    std::vector<Listed> packs;
    bool more = false;
};

struct Version {
    std::uint64_t listing = 0;
    std::string version;
};

struct PackPage {
    std::string id;
    std::vector<Version> versions;
};

struct CollectionSummary {
    std::string id;
    std::string name;
    std::string description{};
    Author author{};
    std::uint32_t revision = 0;
    std::uint32_t packs = 0;
    bool complete = false;
    std::string updated{};
};

struct CollectionItem {
    bool enabled = false;
    std::uint64_t listing = 0;
    std::string id;
    std::string name;
    std::string version;
    std::string kind;
    std::string engine{};
    std::string url{};
    std::string sha256{};
    std::uint64_t size = 0;
    bool listed = false;

    static bool fits(const CollectionItem& item, const semver::Version& version);
};

// The summary's members stand beside "items" in the one JSON object.
struct Collection {
    CollectionSummary summary;
    std::vector<CollectionItem> items;
};

struct CollectionPage {
    std::vector<CollectionSummary> collections;
    bool more = false;
};

// Whether an "engine" requirement admits the version: blank admits all,
// one that does not read admits none.
bool engine_fits(const std::string& engine, const semver::Version& version);

// Each record from JSON: a fault text naming the member, or none.
std::optional<std::string> decode(const nlohmann::json& value, Listed& out);
std::optional<std::string> decode(const nlohmann::json& value, Page& out);
std::optional<std::string> decode(const nlohmann::json& value, PackPage& out);
std::optional<std::string> decode(const nlohmann::json& value, CollectionSummary& out);
std::optional<std::string> decode(const nlohmann::json& value, CollectionItem& out);
std::optional<std::string> decode(const nlohmann::json& value, Collection& out);
std::optional<std::string> decode(const nlohmann::json& value, CollectionPage& out);

}  // namespace zvk_launcher::store
