#pragma once
// A pack library for the stack's tests: three stacked packs with
// requirements, a conflict and an engine requirement this build does not
// meet, a second folder with a taken id, a pack that is installed but off,
// and a profile that names a pack that is not installed.

#include <filesystem>
#include <string>
#include <vector>

namespace zvk_packs_testing {

struct TestLibrary {
    std::filesystem::path packs;    // the packs folder
    std::filesystem::path profile;  // its "profile.ron"
    std::filesystem::path alpha, beta, gamma;  // stacked top to bottom
};

TestLibrary write_test_library(const std::filesystem::path& root);

// The findings the profile gives, in order.
std::vector<std::string> expected_findings(const TestLibrary& lib);

}  // namespace zvk_packs_testing
