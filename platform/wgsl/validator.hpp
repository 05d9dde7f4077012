#pragma once
// Type checking and validation of a parsed module. On success every
// expression of the tree carries its type and what its names refer to, and
// every declaration its resolved type, layout and attributes.

#include "wgsl/ast.hpp"

#include <tl/expected.hpp>

namespace wgsl {

tl::expected<void, Error> validate(Module& module);

}  // namespace wgsl
