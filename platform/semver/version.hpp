#pragma once
// Semantic versions (Semantic Versioning 2.0.0): three numbers, an optional
// pre-release and optional build metadata, "1.2.3-rc.1+linux".

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace semver {

struct Error {
    std::string message;
    std::string text() const { return message; }
};

template <class T>
using Result = tl::expected<T, Error>;

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // dot-separated identifiers, empty when none
    std::string build;  // dot-separated identifiers, empty when none

    // Exactly the standard form: no blanks, no "v", no leading zeros.
    static Result<Version> parse(std::string_view text);
    std::string to_string() const;
};

// Precedence: numbers, then pre-release (a version without one is higher;
// identifiers numerically or in ASCII order, numbers below words), then
// build metadata as a last tie-break so that only equal versions compare
// equal.
std::strong_ordering operator<=>(const Version& a, const Version& b);
bool operator==(const Version& a, const Version& b);

// Pre-release order alone, as requirements use it ("" is highest).
std::strong_ordering compare_pre(std::string_view a, std::string_view b);

}  // namespace semver
