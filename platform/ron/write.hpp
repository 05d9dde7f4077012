#pragma once
// Printing a value tree as object-notation text. Record and variant names
// are written exactly where the value holds them. Floats always show a
// fraction ("1.0") and use the shortest digits that read back, f32's for
// f32 values. The result always reads back (parse) to an equal value.

#include <string>

#include "ron/error.hpp"
#include "ron/value.hpp"

namespace ron {

// Four spaces of indentation per level, "\n" line ends, each record field,
// list item and map entry on its own line followed by a comma (also the
// last); tuples on one line, their items separated by ", "; `: ` after
// names and keys. No line end after the last closing bracket.
Result<std::string> write_pretty(const Value& value);

// One line with no blanks: `(width:1280,mode:Windowed,sizes:[1,2])`.
Result<std::string> write_compact(const Value& value);

}  // namespace ron
