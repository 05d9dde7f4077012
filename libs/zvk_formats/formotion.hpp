#pragma once
// The formation-motion database: named timed waypoint paths ("formotions")
// and, per formation state, the list of formotions that state may run.
// Bytes in, a fully checked database or one line of error text out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::formotion {

using util::Error;
using util::Result;
using util::fail;

struct Waypoint {
    float time = 0;
    std::array<float, 3> pos{};
    std::array<float, 3> vel{};
    std::array<float, 3> heading{};
    std::uint32_t flags = 0;
    bool operator==(const Waypoint&) const = default;
};

struct Formotion {
    std::string name;
    std::uint32_t flags = 0;
    std::int32_t timesteps = 0;
    std::optional<std::string> ppartner;
    std::int32_t defend = -1;
    std::int32_t lpair = -1;
    std::vector<Waypoint> waypoints;
    bool operator==(const Formotion&) const = default;
};

struct TransferList {
    std::string state;  // the word after "eFT_", as written
    std::vector<std::string> formotions;
    bool operator==(const TransferList&) const = default;
};

// The 17 formation states, by number.
inline constexpr std::array<std::string_view, 17> state_words = {
    "Free",       "FreeToDefend", "FreeToAttack", "AttackToAttack", "AttackToDefend", "DefendToDefend",
    "DefendToAttack", "AttackPass", "DefendPass", "AIDefend",      "KeeperAttack",   "KeeperDefend",
    "BeaterIdle", "BeaterAttack", "BeaterDefend", "RammetIdle",    "RammetDefend",
};

struct Database {
    std::vector<Formotion> formotions;
    std::vector<TransferList> lists;
    std::int32_t version = 0;

    // The first list of state number `state` (0..16), or null.
    const TransferList* list(std::size_t state) const;
    // The first formotion of that name, ASCII case folded, or null.
    const Formotion* formotion(std::string_view name) const;
};

// The token list of one text and a cursor. Every read advances the cursor,
// also when it fails, except `key` meeting a tag.
struct Tokens {
    std::vector<std::string_view> list;
    std::size_t cursor = 0;

    explicit Tokens(std::string_view text);

    Result<std::string_view> next();
    // `int` and `float` of the format; those words are taken in C++.
    Result<std::int32_t> read_int();
    Result<float> read_float();
    Result<void> expect(char c);

    struct Key {
        enum class Kind { Tag, End, Key };
        Kind kind = Kind::End;
        std::string word;  // tag in upper case, key in lower case
    };
    Result<Key> key();
};

Result<Database> parse(std::span<const std::uint8_t> bytes);

// The text forms the simulation's state text shows.
std::string text(const Waypoint& w);
std::string text(const Formotion& f);

}  // namespace zvk_formats::formotion
