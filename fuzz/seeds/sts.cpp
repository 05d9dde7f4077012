/*
 * Builds string index and table pairs for a target that cuts its input in two, so each seed joins
 * the index first and the table second. One table serves two of the three seeds.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/sts_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_sts() {
    namespace w = zvk_testing::sts;
    w::Table t{.table = 1};
    // The first number of an insert is its offset in the text: 2, 5 and 8 fall just after the
    // equals signs of "n=;t=;d=;".
    t.strings = {
        {.id = 10, .text = w::units("Home")},
        {.id = 11, .text = w::units("n=;t=;d=;"),
         .inserts = {{2, 0, 0x00000102, 0}, {5, 0, 0x00040108, 0}, {8, 0, 0x00125109, 0}}},
        {.id = 12, .text = w::units("<>"), .inserts = {{1, 1, 0x0000010A, 0xA9CD9885}}},
        {.id = 13, .text = w::units("="), .inserts = {{1, 1, 0x00080402, 0x29691E0A}}},
        {.id = 0x1E83FA9C, .text = w::units("v")},
    };
    w::Index x = w::index_of(t);
    for (auto& e : x.entries) e.flags = 0x2;
    x.names = {{.id = 10, .name = "HOME"}, {.id = 11, .name = "COUNTS"}};
    std::vector<Seed> out;
    out.push_back(seed("strings", join(w::write(x), w::write(t))));
    out.push_back(seed("empty", join(w::write(w::Index{}), w::write(w::Table{}))));
    // Names that would expand past the file's budget.
    out.push_back(seed("names_over_one", join(w::write(w::names_over_one(2000, 2000)), w::write(t))));
    return out;
}

}  // namespace zvk_fuzz
