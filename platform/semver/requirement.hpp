#pragma once
// Version requirements as package managers write them: comparators joined
// by commas, all of which must hold. Operators "=", ">", ">=", "<", "<=",
// "~" (same minor, at least this), "^" (same leftmost non-zero number, at
// least this); no operator means "^"; minor and patch may be left out or be
// wildcards ("*", "x", "X"). A pre-release version only matches when some
// comparator names the same three numbers with a pre-release of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "semver/version.hpp"

namespace semver {

enum class Op { Exact, Greater, GreaterEq, Less, LessEq, Tilde, Caret, Wildcard };

struct Comparator {
    Op op = Op::Caret;
    std::uint64_t major = 0;
    std::optional<std::uint64_t> minor;
    std::optional<std::uint64_t> patch;
    std::string pre;
};

struct Requirement {
    std::vector<Comparator> comparators;  // none: "*", any release

    static Result<Requirement> parse(std::string_view text);
    bool matches(const Version& version) const;
};

}  // namespace semver
