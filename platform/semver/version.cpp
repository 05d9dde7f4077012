/*
 * Parses, prints and orders semantic versions. Parsing takes pieces from the front of one string
 * view in fixed order: three numbers with dots between them, then an optional pre-release and
 * optional build metadata, after which nothing may be left. Ordering compares the numbers, then
 * the pre-release, then the build metadata, and equality is defined through it. The pre-release
 * comparison is also what requirement matching relies on.
 */
#include "semver/version.hpp"

#include <fmt/format.h>

#include "semver/pieces.hpp"

namespace semver {

namespace {

bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// Numbers of any length compared by value (leading zeros ignored, then
// the longer spelling last).
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
    // Keeps the last digit, so "000" becomes "0" and not an empty view.
    const auto strip = [](std::string_view s) {
        while (s.size() > 1 && s[0] == '0')
            s.remove_prefix(1);
        return s;
    };
    const std::string_view x = strip(a), y = strip(b);
    // Without leading zeros the longer number is the larger one, and at equal length text order is
    // number order. No conversion takes place, so identifiers too long for 64 bits compare
    // correctly.
    if (x.size() != y.size()) return x.size() <=> y.size();
    if (auto c = x.compare(y); c != 0) return c <=> 0;
    // "7" sorts before "007" instead of equal to it. Parsed pre-releases have no such zeros, so
    // for parsed versions this affects build metadata only.
    return a.size() <=> b.size();
}

// Dot-separated identifiers, numbers below words, shorter lists first.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    for (;;) {
        // false sorts before true, so the list that ends first is the lower one, and two that end
        // together are equal: "alpha" comes before "alpha.1".
        if (a.empty() || b.empty()) return !a.empty() <=> !b.empty();
        const std::size_t da = a.find('.'), db = b.find('.');
        const std::string_view x = a.substr(0, da), y = b.substr(0, db);
        const bool nx = all_digits(x), ny = all_digits(y);
        std::strong_ordering c = std::strong_ordering::equal;
        if (nx && ny)
            c = compare_numeric(x, y);
        else if (nx != ny)
            c = nx ? std::strong_ordering::less : std::strong_ordering::greater;
        else
            c = x.compare(y) <=> 0;
        if (c != 0) return c;
        // The npos case needs its own branch: npos + 1 wraps to 0, the view would stay whole, and
        // two equal lists would loop forever.
        a = da == std::string_view::npos ? std::string_view() : a.substr(da + 1);
        b = db == std::string_view::npos ? std::string_view() : b.substr(db + 1);
    }
}

// `place` is the number just read, so both errors name the piece before the missing dot.
Result<void> dot(std::string_view& text, Place place) {
    if (text.empty()) return tl::unexpected(unexpected_end(place));
    if (text[0] != '.') return tl::unexpected(unexpected_after(place, text));
    text.remove_prefix(1);
    return {};
}

}  // namespace

// A release ranks above its pre-releases, so an empty string is the highest value here, while
// compare_identifiers puts it lowest. That is why the empty cases are settled first and why build
// metadata does not go through this function.
std::strong_ordering compare_pre(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? std::strong_ordering::equal
               : a.empty()            ? std::strong_ordering::greater
                                      : std::strong_ordering::less;
    return compare_identifiers(a, b);
}

Result<Version> Version::parse(std::string_view text) {
    if (text.empty()) return tl::unexpected(Error{"empty string, expected a semantic version"});
    Version v;
    auto major = take_number(text, Place::Major);
    if (!major) return tl::unexpected(major.error());
    if (auto ok = dot(text, Place::Major); !ok) return tl::unexpected(ok.error());
    auto minor = take_number(text, Place::Minor);
    if (!minor) return tl::unexpected(minor.error());
    if (auto ok = dot(text, Place::Minor); !ok) return tl::unexpected(ok.error());
    auto patch = take_number(text, Place::Patch);
    if (!patch) return tl::unexpected(patch.error());
    v.major = *major, v.minor = *minor, v.patch = *patch;
    // Follows the last piece read, for the message about leftover text at the end.
    Place place = Place::Patch;
    if (!text.empty() && text[0] == '-') {
        text.remove_prefix(1);
        place = Place::Pre;
        auto pre = take_identifiers(text, place);
        if (!pre) return tl::unexpected(pre.error());
        if (pre->empty()) return tl::unexpected(Error{"empty identifier segment in pre-release identifier"});
        v.pre = std::move(*pre);
    }
    // Must come after the pre-release step. In "1.2.3+a-b" the text after the patch starts with
    // '+', so the hyphen ends up in the build metadata.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        place = Place::Build;
        auto build = take_identifiers(text, place);
        if (!build) return tl::unexpected(build.error());
        if (build->empty()) return tl::unexpected(Error{"empty identifier segment in build metadata"});
        v.build = std::move(*build);
    }
    if (!text.empty()) return tl::unexpected(unexpected_after(place, text));
    return v;
}

// Gives back exactly the text that was parsed, since parsing refuses leading zeros in the numbers
// and keeps both suffixes as written.
std::string Version::to_string() const {
    std::string out = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre.empty()) out += "-" + pre;
    if (!build.empty()) out += "+" + build;
    return out;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    if (auto c = compare_pre(a.pre, b.pre); c != 0) return c;
    // Build metadata breaks the last tie, so 1.0.0 and 1.0.0+build.1 are neither equal nor
    // interchangeable as keys.
    return compare_identifiers(a.build, b.build);
}

// Has to be written out: C++ derives == only from a defaulted <=>.
bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

}  // namespace semver
