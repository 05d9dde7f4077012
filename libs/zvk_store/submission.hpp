#pragma once
// The pack submission body: its manifest by the packs' own rules, its link
// by the launcher's download rule, its file facts and its texts. Checked
// without the database, so that the checker can be fuzzed alone.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zvk_core/result.hpp"
#include "zvk_packs/manifest.hpp"
#include "zvk_store/settings.hpp"

namespace zvk_store {

struct Submission {
    zvk_packs::Manifest manifest;  // validated; its declaration is present
    std::string description;        // the listing's, else the manifest's
    std::vector<std::string> screenshots;
    std::string url;
    std::string sha256;  // lower case
    std::uint64_t size = 0;
};

// The launcher's link rule: https to any host, http only to the loopback
// names (for tests that serve packs locally).
bool allowed_link(const std::string& link);

// The submission, or every problem found, in the body's key order.
zvk_core::Result<Submission, std::vector<std::string>> check_submission(const nlohmann::json& body, const Settings& settings);

}  // namespace zvk_store
