#pragma once
// The online command's status lines ("@online ..." on standard output, read
// by the launcher line by line) and its human-readable lines on standard
// error. Text from outside (a peer's version or reason, a router's or a
// resolver's error) goes through `one_line` first, so that it can never
// start a line of its own.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zvk_game::online {

inline constexpr std::size_t max_line_text = 512;

// Control characters (C0, DEL and C1) as blanks, cut to at most 512 bytes
// at a character boundary.
std::string one_line(std::string_view text);

// Where the first malformed UTF-8 sequence starts, if there is one.
std::optional<std::size_t> first_bad_utf8(std::string_view text);

// "@online {text}" and a line feed, written and flushed whole under the
// standard-output lock; write errors are ignored.
void status(std::string_view text);

// "online: {text}" and a line feed on standard error.
void say(std::string_view text);

// A failure of the command: the launcher's "error {message}" status line
// now, and the message through `one_line` for the program's own line.
std::string failed(std::string_view message);

}  // namespace zvk_game::online
