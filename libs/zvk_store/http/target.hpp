#pragma once
// Splitting a request target into decoded path pieces and query values.
// Pieces are decoded one by one after splitting, so that an escaped "/"
// stays inside its piece and never changes which route is taken.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_store::http {

struct Target {
    std::vector<std::string> segments;
    std::map<std::string, std::string> query;
};

// "%XX" decoded; with `plus_is_space` (query values) "+" is a blank.
// None for a bad escape or bytes that are not UTF-8.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);

// None when a piece does not decode. Empty pieces ("//", a trailing "/")
// are dropped.
std::optional<Target> parse_target(std::string_view target);

}  // namespace zvk_store::http
