/*
 * Writes three speech banks through write_bank and adds twelve zero bytes as a fourth seed.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/speech_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_speech_bank() {
    namespace ws = zvk_testing::speech;
    ws::Bank names;
    names.key = 3;
    names.slots = 2;
    names.end = 60;
    names.clips = {{0, {1, 0}}, {12, {2, 1}}, {30, {4, 33}}};
    // This starts as a copy of names, so the two banks differ just in subject, partition and
    // history.
    ws::Bank parted = names;
    parted.subject = 5;
    parted.partition = 2;
    parted.history = 3;
    ws::Bank odd;
    // One clip with an empty list; the bank's other fields keep their defaults.
    odd.clips = {{0, {}}};
    std::vector<Seed> out;
    out.push_back(seed("names", ws::write_bank(names)));
    out.push_back(seed("parted", ws::write_bank(parted)));
    out.push_back(seed("odd", ws::write_bank(odd)));
    out.push_back(seed("empty", std::vector<std::uint8_t>(12, 0)));
    return out;
}

}  // namespace zvk_fuzz
