#pragma once
// A pack submission body as the launcher sends it, for a pack id and
// version; the other members are filled with values that pass.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace zvk_testing {

struct SubmissionFacts {
    std::string id = "tester.pack";
    std::string version = "1.0.0";
    std::string name = "Test pack";
    std::string kind = "Visual";
    std::string description = "A pack for tests.";
    std::string url = "https://packs.example.org/test.zvkpack";
    std::uint64_t size = 1234;
    std::string sha256 = std::string(64, 'a');
};

nlohmann::json submission_body(const SubmissionFacts& facts);

}  // namespace zvk_testing
