#pragma once
// The one result type of the tree: a value or an error value. Nothing is
// thrown across libraries.

#include <tl/expected.hpp>

namespace zvk_core {

template <class T, class E>
using Result = tl::expected<T, E>;

// Discarding it is always a mistake: most often a caller's own fatal `fail`
// that overload resolution passed over for this one.
template <class E>
[[nodiscard]] tl::unexpected<std::decay_t<E>> fail(E&& error) {
    return tl::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

}  // namespace zvk_core
