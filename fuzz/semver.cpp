// Versions and version requirements: the input's first line as a version,
// the rest as a requirement, matched against each other.
#include "fuzz/input.hpp"
#include "semver/requirement.hpp"
#include "semver/version.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = zvk_fuzz::text_of({data, size});
    const auto cut = text.find('\n');
    const std::string_view first = text.substr(0, cut);
    const std::string_view rest = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    auto version = semver::Version::parse(first);
    auto requirement = semver::Requirement::parse(rest);
    (void)semver::Requirement::parse(text);
    if (version) {
        auto again = semver::Version::parse(version->to_string());
        if (!again || !(*again == *version)) __builtin_trap();
        if (requirement) (void)requirement->matches(*version);
    }
    return 0;
}
