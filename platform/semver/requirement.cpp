/*
 * Parses a comma-separated version requirement into comparators and tests versions against them.
 * Parsing walks one string view from left to right: each comparator takes its operator, its
 * numbers and an optional pre-release, then the loop demands a comma or the end. Matching sends
 * each comparator to the function for its operator and needs all of them to hold; a pre-release
 * version must then pass a second test. The operator functions look at one comparator only and
 * leave that second test to the caller, so their answer alone is not final.
 */
#include "semver/requirement.hpp"

#include <fmt/format.h>

#include "semver/pieces.hpp"

namespace semver {

namespace {

constexpr std::size_t max_comparators = 32;

void skip_blanks(std::string_view& text) {
    while (!text.empty() && text[0] == ' ')
        text.remove_prefix(1);
}

bool is_wildcard(char c) { return c == '*' || c == 'x' || c == 'X'; }

// `given` separates a written "^" from the default one. Only a comparator without an operator may
// later become Op::Wildcard.
Op take_op(std::string_view& text, bool& given) {
    struct Spelling {
        std::string_view text;
        Op op;
    };
    // Two-character operators first.
    static constexpr Spelling spellings[] = {{">=", Op::GreaterEq}, {"<=", Op::LessEq}, {"=", Op::Exact},
                                             {">", Op::Greater},    {"<", Op::Less},    {"~", Op::Tilde},
                                             {"^", Op::Caret}};
    // The first match wins, so with ">" ahead of ">=" the text ">=1" would leave "=1" behind and
    // fail as a number.
    for (const auto& s : spellings) {
        if (text.starts_with(s.text)) {
            text.remove_prefix(s.text.size());
            given = true;
            return s.op;
        }
    }
    given = false;
    return Op::Caret;
}

Error wildcard_not_alone(char c) {
    return Error{fmt::format("wildcard req ({}) must be the only comparator in the version req", c)};
}

const Error after_wildcard{"unexpected character after wildcard in version req"};

// One comparator from the front of `text`; `place` tells how far it got.
Result<Comparator> take_comparator(std::string_view& text, Place& place) {
    Comparator c;
    bool given = false;
    c.op = take_op(text, given);
    skip_blanks(text);
    // `place` is moved on before each piece is read, because the caller names it when a comma is
    // missing: ">=1.0 <2" stops after the minor number.
    place = Place::Major;
    auto major = take_number(text, place);
    if (!major) return tl::unexpected(major.error());
    c.major = *major;
    bool wildcard = false;
    if (!text.empty() && text[0] == '.') {
        text.remove_prefix(1);
        place = Place::Minor;
        if (!text.empty() && is_wildcard(text[0])) {
            text.remove_prefix(1);
            wildcard = true;
            // "1.*" becomes a wildcard comparator, but ">=1.*" keeps its operator and then means
            // the same as ">=1", as the minor number stays unset.
            if (!given) c.op = Op::Wildcard;
        } else {
            auto minor = take_number(text, place);
            if (!minor) return tl::unexpected(minor.error());
            c.minor = *minor;
        }
    }
    if (!text.empty() && text[0] == '.') {
        text.remove_prefix(1);
        place = Place::Patch;
        if (!text.empty() && is_wildcard(text[0])) {
            text.remove_prefix(1);
            wildcard = true;
            if (!given) c.op = Op::Wildcard;
        } else if (wildcard) {
            // Once the minor number is a wildcard, only another wildcard may follow: "1.*.*" is
            // accepted, "1.x.3" is not.
            return tl::unexpected(after_wildcard);
        } else {
            auto patch = take_number(text, place);
            if (!patch) return tl::unexpected(patch.error());
            c.patch = *patch;
        }
    }
    // Only a comparator with all three numbers can carry a pre-release. In "1.2-alpha" the '-' is
    // left in place, and the caller reports a missing comma after the minor version number.
    if (c.patch && !text.empty() && text[0] == '-') {
        text.remove_prefix(1);
        place = Place::Pre;
        auto pre = take_identifiers(text, place);
        if (!pre) return tl::unexpected(pre.error());
        if (pre->empty()) return tl::unexpected(Error{"empty identifier segment in pre-release identifier"});
        c.pre = std::move(*pre);
    }
    if (c.patch && !text.empty() && text[0] == '+') {
        // Build metadata is read and plays no part in matching.
        text.remove_prefix(1);
        place = Place::Build;
        auto build = take_identifiers(text, place);
        if (!build) return tl::unexpected(build.error());
        if (build->empty()) return tl::unexpected(Error{"empty identifier segment in build metadata"});
    }
    skip_blanks(text);
    return c;
}

// Numbers left out match anything, so "=1.2" accepts 1.2.7. The pre-release must be identical, so
// "=1.2.3" refuses 1.2.3-alpha.
bool matches_exact(const Comparator& c, const Version& v) {
    if (v.major != c.major) return false;
    if (c.minor && v.minor != *c.minor) return false;
    if (c.patch && v.patch != *c.patch) return false;
    return v.pre == c.pre;
}

// A partial comparator stands for its whole range: ">1.2" refuses 1.2.9 and accepts 1.3.0.
// matches_one gets ">=" by adding matches_exact, which covers that range itself.
bool matches_greater(const Comparator& c, const Version& v) {
    if (v.major != c.major) return v.major > c.major;
    if (!c.minor) return false;
    if (v.minor != *c.minor) return v.minor > *c.minor;
    if (!c.patch) return false;
    if (v.patch != *c.patch) return v.patch > *c.patch;
    return compare_pre(v.pre, c.pre) > 0;
}

bool matches_less(const Comparator& c, const Version& v) {
    if (v.major != c.major) return v.major < c.major;
    if (!c.minor) return false;
    if (v.minor != *c.minor) return v.minor < *c.minor;
    if (!c.patch) return false;
    if (v.patch != *c.patch) return v.patch < *c.patch;
    return compare_pre(v.pre, c.pre) < 0;
}

bool matches_tilde(const Comparator& c, const Version& v) {
    if (v.major != c.major) return false;
    if (c.minor && v.minor != *c.minor) return false;
    // A higher patch settles it before pre-releases are looked at, so "~1.2.3" lets 1.2.4-alpha
    // through here; Requirement::matches turns it away.
    if (c.patch && v.patch != *c.patch) return v.patch > *c.patch;
    return compare_pre(v.pre, c.pre) >= 0;
}

bool matches_caret(const Comparator& c, const Version& v) {
    if (v.major != c.major) return false;
    if (!c.minor) return true;
    const std::uint64_t minor = *c.minor;
    // With major 0 the minor number is fixed: "^0.1" accepts 0.1.9 but not 0.2.0, while "^1.2"
    // accepts 1.9.0.
    if (!c.patch) return c.major > 0 ? v.minor >= minor : v.minor == minor;
    const std::uint64_t patch = *c.patch;
    // The leftmost non-zero number must stay the same and those after it may grow. So ^1.2.3 takes
    // 1.9.0, ^0.1.2 takes 0.1.3 but not 0.2.0, and ^0.0.3 takes no other numbers than 0.0.3.
    if (c.major > 0) {
        if (v.minor != minor) return v.minor > minor;
        if (v.patch != patch) return v.patch > patch;
    } else if (minor > 0) {
        if (v.minor != minor) return false;
        if (v.patch != patch) return v.patch > patch;
    } else if (v.minor != minor || v.patch != patch) {
        return false;
    }
    // Reached only when all three numbers are equal, so just the pre-release is left to decide.
    return compare_pre(v.pre, c.pre) >= 0;
}

bool matches_one(const Comparator& c, const Version& v) {
    switch (c.op) {
    case Op::Exact:
    case Op::Wildcard: return matches_exact(c, v);
    case Op::Greater: return matches_greater(c, v);
    case Op::GreaterEq: return matches_exact(c, v) || matches_greater(c, v);
    case Op::Less: return matches_less(c, v);
    case Op::LessEq: return matches_exact(c, v) || matches_less(c, v);
    case Op::Tilde: return matches_tilde(c, v);
    case Op::Caret: return matches_caret(c, v);
    }
    return false;
}

}  // namespace

Result<Requirement> Requirement::parse(std::string_view text) {
    skip_blanks(text);
    if (!text.empty() && is_wildcard(text[0])) {
        const char star = text[0];
        std::string_view rest = text.substr(1);
        skip_blanks(rest);
        // A lone wildcard gives an empty comparator list, which matches every release but no
        // pre-release.
        if (rest.empty()) return Requirement{};
        if (rest[0] == ',') return tl::unexpected(wildcard_not_alone(star));
        return tl::unexpected(after_wildcard);
    }
    Requirement req;
    for (;;) {
        // Kept because take_comparator moves `text` forward even when it fails further on.
        const std::string_view start = text;
        Place place = Place::Major;
        auto c = take_comparator(text, place);
        if (!c) {
            // A lone wildcard among other comparators gets its own message.
            if (!start.empty() && is_wildcard(start[0])) {
                std::string_view rest = start.substr(1);
                skip_blanks(rest);
                if (rest.empty() || rest[0] == ',') return tl::unexpected(wildcard_not_alone(start[0]));
            }
            return tl::unexpected(c.error());
        }
        req.comparators.push_back(std::move(*c));
        if (text.empty()) return req;
        if (text[0] != ',')
            return tl::unexpected(
                Error{fmt::format("expected comma after {}, found {}", place_name(place), first_char(text))});
        text.remove_prefix(1);
        skip_blanks(text);
        // Checked only after a comma, so exactly 32 comparators are accepted and the comma that
        // announces another is refused.
        if (req.comparators.size() == max_comparators)
            return tl::unexpected(Error{"excessive number of version comparators"});
    }
}

bool Requirement::matches(const Version& version) const {
    for (const Comparator& c : comparators)
        if (!matches_one(c, version)) return false;
    if (version.pre.empty()) return true;
    // Pre-releases are opted into per version, never matched by a range.
    for (const Comparator& c : comparators) {
        // An unset minor or patch never equals a number, so partial comparators cannot opt in. For
        // example, ">=1.2.3-rc, <1.2.4" admits 1.2.3-rc.2 through its first comparator, while
        // ">=1.0.0" passes the first loop for 1.1.0-alpha and is stopped here.
        if (c.major == version.major && c.minor == version.minor && c.patch == version.patch && !c.pre.empty())
            return true;
    }
    return false;
}

}  // namespace semver
