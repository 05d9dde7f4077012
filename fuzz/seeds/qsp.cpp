/*
 * Makes four spline-file seeds, two through write_qsp and two through QspBuilder, where offsets
 * are set by hand.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/qsp_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_qsp() {
    using zvk_testing::QspPoint;
    const std::vector<QspPoint> pts = {{{1, 2, 3}, {0, 0, 0, 1}}, {{4, 5, 6}, {0, 0.7f, 0, 0.7f}}, {{7, 8, 9}, {1, 0, 0, 0}}};
    std::vector<Seed> out;
    out.push_back(seed("two_splines", zvk_testing::write_qsp({{"Flight", pts}, {"b", {pts[0]}}})));
    out.push_back(seed("empty", zvk_testing::write_qsp({})));

    zvk_testing::QspBuilder shared(3);
    const std::uint32_t name_at = shared.name("shared");
    const std::uint32_t rec = shared.record(name_at, pts);
    // All three entries point at one record, so a reader meets the same name and points three
    // times.
    for (std::size_t i = 0; i < 3; ++i) shared.set_offset(i, rec);
    out.push_back(seed("shared_record", shared.finish()));

    zvk_testing::QspBuilder lying(1);
    // The last argument is 0xFFFFFFFF though pts holds three points, and 12 is a bare number where
    // the builder above used the result of name().
    lying.set_offset(0, lying.record(12, pts, 0xFFFFFFFF));
    out.push_back(seed("lying_count", lying.finish()));
    return out;
}

}  // namespace zvk_fuzz
