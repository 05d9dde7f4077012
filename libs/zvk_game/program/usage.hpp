#pragma once
// The program's help text and its usage exit.

#include <string_view>

namespace zvk_game {

// The 64 lines of help, without a final line feed.
extern const std::string_view usage_text;

// The usage text and a line feed on standard error, then status 2.
[[noreturn]] void usage();
// "zvk-game: {reason}" first, then as `usage()`.
[[noreturn]] void usage(std::string_view reason);

// The usage text and a line feed on standard output, then status 0.
[[noreturn]] void help();

}  // namespace zvk_game
