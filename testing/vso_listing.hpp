#pragma once
// Readable listings of parsed script objects, in the assembler's own syntax:
// a listing of an assembled object reads back as its source.

#include <string>

#include "zvk_formats/vso.hpp"

namespace zvk_testing::vso {

// Every function, headed ".func NAME" (callable symbol), ".global NAME"
// (other symbol) or "; sub_1c" (none), then one indented instruction a line.
// Fixed-up operands print as "@import" or "section+offset". A code that
// cannot be cut into functions gives the reader's message as a comment.
std::string listing(const zvk_formats::vso::Vso& object);

// The header word, symbols, imports and relocations, then the listing.
std::string describe(const zvk_formats::vso::Vso& object);

}  // namespace zvk_testing::vso
