/*
 * Chooses a hoop from a list, either by the direction of a shot or by a random draw weighted by
 * skill; both functions return nothing for an empty list.
 */
#include "zvk_sim/shooting.hpp"

namespace zvk_sim::shooting {

std::optional<Index> nearest_bearing(const Vec3& from, const Vec3& dir, std::span<const Candidate> list) {
    if (list.empty()) return std::nullopt;
    const Vec3 d = unit(Vec3{dir[0], 0, dir[2]});
    std::optional<Index> best;
    double best_score = 0;
    for (const auto& [index, pos] : list) {
        const Vec3 v = unit(Vec3{pos[0] - from[0], 0, pos[2] - from[2]});
        const double score = v[0] * d[0] + 0 + v[2] * d[2];
        // Strictly greater, so on a tie the earlier entry stays.
        if (!best || score > best_score) {
            best = index;
            best_score = score;
        }
    }
    return best;
}

std::optional<Index> pick_hoop(rng::Rand& rand, const Vec3& from, const std::optional<Vec3>& keeper,
                               std::span<const Candidate> list, float skill) {
    // Leaves before the draw, so these cases do not advance the generator.
    if (list.empty() || !keeper) return std::nullopt;
    const Vec3 k = unit(sub(*keeper, from));
    std::size_t best = 0, worst = 0;
    double hi = -999, lo = 999;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Vec3 v = unit(sub(list[i].second, from));
        // 0 for a hoop in line with the keeper, up to 2 for one opposite. The best hoop is thus
        // the one farthest in angle from the keeper.
        const double score = 1 - ((v[0] * k[0] + v[1] * k[1]) + v[2] * k[2]);
        if (score > hi) {
            hi = score;
            best = i;
        }
        if (score < lo) {
            lo = score;
            worst = i;
        }
    }
    // With fewer than three entries there may be no third hoop; middle then stays the best one.
    std::size_t middle = best;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (i != best && i != worst) {
            middle = i;
            break;
        }
    // A division here, unlike the generator's unit value.
    const double r = static_cast<double>(rand.next()) / 32767.0;
    const double q = skill;
    if (q * q > r) return list[best].first;
    // The sum equals 1 - (1 - q) squared. Skill 0.5 gives the limits 0.25 and 0.75.
    if (q * q + (2 * q) * (1 - q) > r) return list[middle].first;
    return list[worst].first;
}

}  // namespace zvk_sim::shooting
