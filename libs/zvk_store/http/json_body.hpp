#pragma once
// Reading a request body as JSON with a bound on nesting: a first pass
// counts depth without building anything, so a body of a hundred thousand
// "[" is refused after the limit's worth of them.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "zvk_core/result.hpp"

namespace zvk_store::http {

// The error text is the one a 400 answer carries.
zvk_core::Result<nlohmann::json, std::string> read_json(std::string_view body, std::uint32_t max_depth);

}  // namespace zvk_store::http
