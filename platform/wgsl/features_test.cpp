// Small shaders, one per feature: every file of testdata/valid compiles
// each of its entry points to SPIR-V that spirv-val accepts, and every file
// of testdata/invalid is refused where and why its first line says:
//   // error 3:14: part of the message
#include "wgsl/wgsl.hpp"

#include "wgsl/test_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Runs while gtest registers the tests, so a missing folder throws there, before the first test
// starts. Names keep their folder, as in `valid/loop.wgsl`, and test_name relies on that slash to
// cut it off again.
std::vector<std::string> files_in(const char* folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(WGSL_TESTDATA) / folder)) {
        if (entry.path().extension() == ".wgsl") names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
    // directory_iterator promises no order; sorting keeps the test order the same on each machine.
    std::sort(names.begin(), names.end());
    return names;
}

// gtest takes only letters, digits and underscores here and wants distinct names. `valid/a-b.wgsl`
// becomes `a_b_wgsl`, so a sibling called `a_b.wgsl` would clash with it.
std::string test_name(const testing::TestParamInfo<std::string>& info) {
    std::string n;
    for (char ch : info.param.substr(info.param.find('/') + 1)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
}

class Accepted : public testing::TestWithParam<std::string> {};

TEST_P(Accepted, CompilesEveryEntryPointToValidSpirv) {
    const std::string text = wgsl_test::read_testdata(GetParam());
    ASSERT_FALSE(text.empty());
    auto shader = wgsl::load(text);
    ASSERT_TRUE(shader) << GetParam() << ": " << shader.error().text();
    // Without this check a file that has no entry points would pass, because the loop below would
    // not run at all.
    ASSERT_FALSE(shader->reflection.entry_points.empty()) << GetParam();
    for (const auto& ep : shader->reflection.entry_points) {
        auto compiled = wgsl::compile(*shader, ep.name);
        ASSERT_TRUE(compiled) << GetParam() << " " << ep.name << ": " << compiled.error().text();
        EXPECT_EQ(wgsl_test::spirv_val(compiled->spirv), "") << GetParam() << " " << ep.name << "\n" << compiled->glsl;
    }
}

INSTANTIATE_TEST_SUITE_P(Features, Accepted, testing::ValuesIn(files_in("valid")), test_name);

class Refused : public testing::TestWithParam<std::string> {};

TEST_P(Refused, NamesTheRuleAtItsPlace) {
    const std::string text = wgsl_test::read_testdata(GetParam());
    const std::string head = "// error ";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << GetParam() << " lacks its `// error L:C: message` line";
    // From `// error 3:14: some text` this keeps `3:14: some text`. Searching for a colon followed
    // by a space skips the one between line and column, so place is `3:14` and message is `some
    // text`.
    const std::string expected = text.substr(head.size(), text.find('\n') - head.size());
    const std::size_t colon = expected.find(": ");
    ASSERT_NE(colon, std::string::npos) << GetParam();
    const std::string place = expected.substr(0, colon);
    const std::string message = expected.substr(colon + 2);
    auto shader = wgsl::load(text);
    // Has to stop the test here: an accepted shader holds no error for the next line to read.
    ASSERT_FALSE(shader) << GetParam() << " was accepted";
    const wgsl::Error& e = shader.error();
    EXPECT_EQ(std::to_string(e.span.line) + ":" + std::to_string(e.span.column), place) << e.text();
    EXPECT_NE(e.message.find(message), std::string::npos) << e.text();
}

INSTANTIATE_TEST_SUITE_P(Features, Refused, testing::ValuesIn(files_in("invalid")), test_name);

}  // namespace
