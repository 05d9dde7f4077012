#pragma once
// Reading object-notation text into a value tree.
//
// Accepted: records with or without their name, tuples, lists, maps,
// strings (escapes, raw strings), characters, integers (decimal, 0x, 0o,
// 0b, `_` separators), floats (with `inf` and `NaN`), booleans,
// `Some(..)`/`None`, variants bare and with payloads, line and nested block
// comments, and leading `#![enable(...)]` extension lines. Nesting deeper
// than `max_depth` is an error. Every error carries its line and column.

#include <string_view>

#include "ron/error.hpp"
#include "ron/value.hpp"

namespace ron {

// The extensions a text switches on with `#![enable(...)]`.
struct Extensions {
    bool unwrap_newtypes = false;
    bool implicit_some = false;
    bool unwrap_variant_newtypes = false;
};

struct Document {
    Extensions extensions;
    Value value;
};

Result<Document> parse(std::string_view text);

}  // namespace ron
