#pragma once
// Match descriptions (matchdesc.txt): header records with key-value blocks,
// and the description of the match drawn from them.
//
// Concurrency: plain functions of their input; any thread may call them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::matchdesc {

struct Record {
    std::string name;                                        // between the angle brackets, trimmed
    std::vector<std::pair<std::string, std::string>> fields;  // trimmed, file order, repeats kept
    bool operator==(const Record&) const = default;
};

struct Player {
    std::string type_name;  // the role word, such as "eKeeper"
    std::uint8_t team = 0;
    std::optional<std::uint32_t> subtype_index;
    bool operator==(const Player&) const = default;
};

struct MatchDesc {
    std::string match_type = "Skyhoop";
    std::optional<std::uint32_t> match_subtype;  // the challenge number
    std::vector<Player> players;
    std::vector<std::string> balls;

    static util::Result<MatchDesc> parse(std::span<const std::uint8_t> bytes);
    static MatchDesc from_records(const std::vector<Record>& records);
    bool is_challenge() const;

    bool operator==(const MatchDesc&) const = default;
};

// The records of the text, or the first broken line's error.
util::Result<std::vector<Record>> parse(std::span<const std::uint8_t> bytes);

}  // namespace zvk_formats::matchdesc
