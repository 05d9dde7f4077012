#pragma once
// The entry of the zvk-launcher program: the window, or one of the
// command-line tools. Exit statuses: 0 done, 1 a fatal error, 2 a bad
// command line, 3 an executable or folder that is not acceptable.

#include <string_view>

namespace zvk_launcher {

int main(int argc, char** argv);

// Prints "zvk-launcher: {text}" on standard error and ends the process
// with status 1.
[[noreturn]] void fail(std::string_view text);

template <class E>
    requires requires(const E& e) { e.text(); }
[[noreturn]] void fail(const E& error) {
    fail(std::string_view(error.text()));
}

}  // namespace zvk_launcher
