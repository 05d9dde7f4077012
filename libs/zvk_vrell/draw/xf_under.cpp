// The edit transform of a drawn object under a table of adjustments.

#include <algorithm>
#include <vector>

#include "zvk_vrell/draw/fit.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::draw {

std::optional<Xf> DrawList::xf_under(const frontend::FrontEnd& host,
                                     const std::map<std::pair<std::uint32_t, std::uint32_t>, Adjust>& table,
                                     F2 margin, std::size_t row) const {
    // Bounded by the host's rows, so that a parent cycle in a broken layer ends.
    std::vector<std::size_t> chain;
    for (std::optional<std::size_t> at = row; at && *at < host.objects.size() && chain.size() < host.objects.size();
         at = host.objects[*at].parent)
        chain.push_back(*at);
    Moved acc;
    for (auto r = chain.rbegin(); r != chain.rend(); ++r) {
        const auto& o = host.objects[*r];
        const auto found = table.find({host.layer_key(o), o.id});
        const Adjust adjust = found != table.end() ? found->second : Adjust{};
        if (adjust.hidden) return std::nullopt;
        const auto point =
            std::find_if(origins.begin(), origins.end(), [&](const auto& entry) { return entry.first == *r; });
        F2 p = point != origins.end() ? point->second : F2{0, 0};
        for (std::size_t axis = 0; axis < 2; ++axis) p[axis] += acc.offset[axis] + adjust.offset[axis];
        acc = acc.with(adjust, p, margin);
    }
    return acc.xf();
}

}  // namespace zvk_vrell::draw
