/*
 * Builds the JSON of a submission from a handful of facts, with fixed values for the rest.
 */
#include "testing/store/submission_body.hpp"

namespace zvk_testing {

// The description goes in twice, at the top level and in the manifest, from the same fact. The
// empty lists need array(), since bare braces would not make an empty JSON array.
nlohmann::json submission_body(const SubmissionFacts& f) {
    return {
        {"description", f.description},
        {"manifest",
         {{"conflicts", nlohmann::json::array()},
          {"declaration", {{"credits", "me"}, {"licence", "CC-BY-4.0"}, {"own_work", true}, {"recipes", false}}},
          {"description", f.description},
          {"engine", ">=0.1.4"},
          {"id", f.id},
          {"kind", f.kind},
          {"name", f.name},
          {"requires", nlohmann::json::array()},
          {"version", f.version}}},
        {"screenshots", nlohmann::json::array()},
        {"sha256", f.sha256},
        {"size", f.size},
        {"url", f.url},
    };
}

}  // namespace zvk_testing
