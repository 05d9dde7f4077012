#pragma once
// The crowd-cutscene tables of "root/CCSCLI/CSCrowd.cli": which cutscene
// plays for a match event, who is cast in it and which referee stands in
// it, looked up by match kind, teams and location. Plain data.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/cutscene/cast.hpp"

namespace zvk_game::ccs {

inline constexpr std::string_view kPath = "root/CCSCLI/CSCrowd.cli";

// 0 match kind, 1 and 2 team codes, 3 location ("*" matches anything), 4
// referee code, 5 to 8 cast character codes, 9 to 18 item keys of events 0
// to 4.
struct Record {
    std::array<std::string, 19> fields;

    // One of the event's item keys, drawn with `state` when it has two or
    // more; events above 4 give nothing.
    std::optional<std::string> pick(std::uint32_t event, std::uint32_t& state) const;
    // The end-of-match item key for the winning team's code.
    std::optional<std::string> outro(std::string_view code) const;
    bool operator==(const Record&) const = default;
};

struct Item {
    std::string key, cutscene, extra;
    bool operator==(const Item&) const = default;
};
struct Character {
    std::string code, model, extra;
    bool operator==(const Character&) const = default;
};
struct Referee {
    std::string code, character;
    bool operator==(const Referee&) const = default;
};

struct Tables {
    std::vector<Item> items;
    std::vector<Character> characters;
    std::vector<Referee> referees;
    std::vector<Record> records;

    // None when the file cannot be read ("{path}: {error}" is printed).
    static std::optional<Tables> load(const zvk_assets::vfs::Vfs& vfs);
    static Tables parse(std::string_view text);

    std::optional<std::size_t> find(std::string_view kind, std::string_view team0, std::string_view team1,
                                    std::string_view location) const;
    cutscene::Cast cast(const Record& record) const;
    std::optional<std::string> model(std::string_view code) const;
    std::optional<std::string> cutscene(std::string_view key) const;
};

// "" for a folder outside the table.
std::string team_code(std::string_view folder);
// "XXX" for a folder outside the table.
std::string location_of_folder(std::string_view folder);

// The arguments of one command line: blank-separated words, a double-quoted
// run being one (its text trimmed).
std::vector<std::string> split_arguments(std::string_view rest);

}  // namespace zvk_game::ccs
