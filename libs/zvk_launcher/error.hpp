#pragma once
// The launcher's error value: a finished text, ready to show, with the
// path in front where a file or a process failed.

#include <string>

#include "zvk_core/result.hpp"

namespace zvk_launcher {

struct Error {
    std::string message;
    std::string text() const { return message; }
};

template <class T>
using Result = zvk_core::Result<T, Error>;

// The error as a result of any type: `return failure("...")`.
inline tl::unexpected<Error> failure(std::string text) { return tl::unexpected<Error>(Error{std::move(text)}); }

}  // namespace zvk_launcher
