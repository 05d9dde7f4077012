#pragma once
// The old game's plain-text definition files in their three dialects:
// effect blocks (.pot .lot .trl .got), console scripts (.cli) and
// render-stage definitions (.gro). The reader opens no file and knows
// nothing of what the keys mean.
//
// Concurrency: the readers keep no state; any thread may call them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::text_defs {

// The first four read alike, as effect blocks.
enum class Kind { Pot, Lot, Trl, Got, Cli, Gro };

// The kind named by a file name's last extension (any letter case), or none.
std::optional<Kind> kind_of(std::string_view file_name);

// A key's value: one token, or any other number of them.
struct FxSingle {
    std::string text;
    bool operator==(const FxSingle&) const = default;
};
struct FxList {
    std::vector<std::string> items;
    bool operator==(const FxList&) const = default;
};
using FxValue = std::variant<FxSingle, FxList>;

struct FxBlock {
    std::string kind;  // the head's kind word, upper case
    std::string name;  // as written between the quotes
    std::vector<std::pair<std::string, FxValue>> values;  // keys lower case, file order
    std::vector<std::string> lines;  // the other body lines, trimmed, never empty
    bool operator==(const FxBlock&) const = default;
};

struct CliLine {
    std::string name;                 // non-empty, no white space
    std::optional<std::string> args;  // the rest, inner spacing kept; absent for a one-word line
    bool operator==(const CliLine&) const = default;
};

// One named stage of a .gro file; every group is a list of line texts (a lone
// line in the body is a group of its own).
struct GroStage {
    std::string name;
    std::vector<std::vector<std::string>> groups;
    bool operator==(const GroStage&) const = default;
};

using Parsed = std::variant<std::vector<FxBlock>, std::vector<CliLine>, std::vector<GroStage>>;

// The white-space set of every trim and of the console-line split.
bool py_space(char32_t c);

// The words of a line, split at Unicode white space (which, unlike
// `py_space`, leaves out U+001C..U+001F); no empty words.
std::vector<std::string_view> split_words(std::string_view line);

// Decodes the bytes one byte to one character, turns CR LF and lone CR into
// LF, and reads the text in the dialect of `kind`. Only .gro text can fail.
util::Result<Parsed> parse(Kind kind, std::span<const std::uint8_t> bytes);

std::vector<FxBlock> parse_fx(std::string_view text);
std::vector<CliLine> parse_cli(std::string_view text);
zvk_core::Result<std::vector<GroStage>, std::string> parse_gro(std::string_view text);

// Removes every run from "#" or "//" up to (not including) the next line feed.
// Quotes are not looked at.
std::string strip_comments(std::string_view text);

}  // namespace zvk_formats::text_defs
