#pragma once
// The one error of the WGSL front end: a message, the place it points at and,
// for validation errors, a short label naming what is at that place.

#include <cstdint>
#include <string>

namespace wgsl {

// A place in the source text; line and column count from 1, 0 means "none".
struct Span {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

enum class ErrorKind { Parse, Validation, Translation, Compilation };

struct Error {
    ErrorKind kind = ErrorKind::Parse;
    Span span;            // where the fault lies, line 0 when it has no place
    std::string message;  // what rule it breaks
    std::string label;    // optional: what the span points at, e.g. "`foo` declared here"

    // "line:column: message" (with " (label)" when there is a label).
    std::string text() const;
};

}  // namespace wgsl
