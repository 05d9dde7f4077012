#pragma once
// The fatal-error exit every command of the game program uses.

#include <concepts>
#include <string>
#include <string_view>

namespace zvk_game {

// "zvk-game: {message}" and a line feed on standard error, then status 1.
[[noreturn]] void fail(std::string_view message);

// The same with an error value's own display text.
template <class Error>
    requires requires(const Error& error) {
        { error.text() } -> std::convertible_to<std::string>;
    }
[[noreturn]] void fail(const Error& error) {
    const std::string text = error.text();
    fail(std::string_view(text));
}

}  // namespace zvk_game
