#pragma once
// A writer of `.map` sound maps for the tests: the file identifier, the bank
// list and sound table records with their identifiers, groups, events,
// variants, choices and links, each section padded by the map's rule (1 to 4
// zero bytes up to a multiple of 4 counted from the file's start).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zvk_testing::sound_map {

struct Choice {
    std::uint32_t sound = 0;
    std::uint32_t bound = 0;
    std::uint16_t bank = 1;
    std::uint32_t kept = 0;
    std::uint16_t kept16 = 0;
};

struct Link {
    std::uint32_t variant = 1;
    std::uint32_t kept = 0;
};

struct Variant {
    std::vector<Choice> choices;
    std::vector<Link> links;
    std::array<std::uint8_t, 34> rest{};
};

struct Event {
    std::uint32_t number = 0;
    std::vector<Variant> variants;
    std::array<std::uint32_t, 3> kept{};
};

struct Group {
    std::vector<Event> events;
    std::array<std::uint32_t, 5> kept{};
};

struct Bank {
    std::string name;
    std::uint8_t bank_byte = 1;
};

struct Map {
    std::vector<Bank> banks;
    std::vector<Group> groups;
    std::uint32_t table_value = 0;
    std::uint32_t version = 2;
};

enum class Record { BankList, SoundTable };

// The file identifier, the zero word, then the records in `order`.
std::vector<std::uint8_t> write_map(const Map& map, const std::vector<Record>& order = {Record::BankList,
                                                                                        Record::SoundTable});

// A record body, padding included, for a body that starts at `at` in the file.
std::vector<std::uint8_t> bank_list_body(const Map& map, std::size_t at);
std::vector<std::uint8_t> sound_table_body(const Map& map, std::size_t at);

// The 16 identifier bytes of each record kind.
std::array<std::uint8_t, 16> record_id(Record r);

}  // namespace zvk_testing::sound_map
