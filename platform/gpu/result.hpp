#pragma once
// The layer stands below zvk_core, so it names tl::expected itself.

#include <tl/expected.hpp>

#include "gpu/types.hpp"

namespace gpu {

template <class T>
using Result = tl::expected<T, Error>;

inline tl::unexpected<Error> fail(ErrorFilter type, std::string message) {
    return tl::unexpected<Error>(Error{type, std::move(message)});
}

}  // namespace gpu
