#pragma once
// The registry of the old game's console variables: the fixed table with
// each row's stored values per side, the run log, and the runner of console
// scripts. Every match is built from one, filled by the match's scripts.
//
// Concurrency: plain data owned by whoever created it; one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_sim/console_table.hpp"

namespace zvk_sim::console {

// One stored argument: a number (integers and booleans included) or a text.
struct Value {
    bool is_text = false;
    double num = 0.0;
    std::string text;

    static Value number(double v) { return {false, v, {}}; }
    static Value word(std::string t) { return {true, 0.0, std::move(t)}; }
    bool operator==(const Value&) const = default;
};

struct LogRecord {
    std::size_t index = 0;
    std::size_t side = 0;
    std::vector<Value> values;
    bool operator==(const LogRecord&) const = default;
};

struct Pattern {
    std::vector<std::string> parts;  // lower case; "?" matches any one part
    std::size_t index = 0;
};

struct Error {
    enum class Kind { UnknownEntry, BadArgument };
    Kind kind = Kind::UnknownEntry;
    std::string name;      // as the caller gave it, or the table's spelling for a bad argument
    std::string argument;  // the offending argument
    Ty ty = Ty::Word;      // the type it failed

    // "unknown console entry {}" or "{}: {:?} is not a {:?}".
    std::string text() const;
    bool operator==(const Error&) const = default;
};

struct Console {
    std::vector<Pattern> patterns;
    std::vector<std::array<std::vector<Value>, 2>> values;  // per row: side 0, side 1
    std::vector<LogRecord> log;
    std::unordered_map<std::string, std::size_t> names;  // lower-cased name of every non-pattern row
    std::size_t team = 0;  // the side `team` rows write; any value but 0 means side 1

    // The whole table with its defaults.
    Console();

    // The row a name designates, in any letter case; pattern rows answer for
    // any one part in place of their "?".
    std::optional<std::size_t> index(std::string_view name) const;

    // The stored values of one side (false: side 0); empty for an unknown name.
    std::span<const Value> args(std::string_view name, bool side) const;

    // Sets one entry from its argument text. On an error nothing changes.
    zvk_core::Result<void, Error> run(std::string_view name, std::string_view arguments);

    // Runs every line of a console script; the errors in line order. A bad
    // line never stops the script.
    std::vector<Error> run_script(std::span<const std::uint8_t> text);

    // The first value of a side when it is a number.
    std::optional<double> first_number(std::string_view name, std::size_t side) const;
    // The last value of a side that is a number, scanning from the end.
    std::optional<double> last_number(std::string_view name, std::size_t side) const;
};

}  // namespace zvk_sim::console
