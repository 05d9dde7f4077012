#pragma once
// The error value of the pack library: a finished message, with the path
// already in front where the operation read or wrote a file.

#include <string>

#include "zvk_core/result.hpp"

namespace zvk_packs {

struct Error {
    std::string message;
    std::string text() const { return message; }
};

template <class T>
using Result = zvk_core::Result<T, Error>;

}  // namespace zvk_packs
