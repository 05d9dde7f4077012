#pragma once
// An invariant position out of its block. glslang compiles
// `invariant gl_Position;` to an Invariant decoration on a member of the
// gl_PerVertex block, which drivers may refuse (Mesa's warns and drops it).
// The rewrite gives the position a variable of its own, decorated BuiltIn
// Position and Invariant, as SPIR-V allows for any built-in output.

#include "wgsl/error.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <vector>

namespace wgsl {

// Rewrites the module in place when its position is an invariant block
// member; any other module is left as it is. Fails, leaving the words
// untouched, on a use of the block it does not understand.
tl::expected<void, Error> lift_invariant_position(std::vector<std::uint32_t>& words);

}  // namespace wgsl
