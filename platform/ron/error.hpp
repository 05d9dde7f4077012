#pragma once
// The one error value of the reader, the writer and the typed readers.

#include <string>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "ron/value.hpp"

namespace ron {

struct Error {
    Pos pos;  // 0:0 when the error has no place in a text (writer errors)
    std::string message;

    // "3:14: unknown variant ..." where the error has a place.
    std::string text() const {
        if (pos.line == 0) return message;
        return fmt::format("{}:{}: {}", pos.line, pos.column, message);
    }
};

template <class T>
using Result = tl::expected<T, Error>;

// Nesting deeper than this is refused by the reader and the writer alike.
inline constexpr int max_depth = 128;

}  // namespace ron
