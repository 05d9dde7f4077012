// The last drawn frame with edits shown, without running the scripts again.

#include "zvk_studio/screens/adjusted.hpp"

#include <algorithm>

namespace zvk_studio::screens {

namespace draw = zvk_vrell::draw;

std::optional<draw::Xf> xf_under(const draw::DrawList& list, const zvk_vrell::frontend::FrontEnd& host,
                                 const AdjustTable& table, draw::F2 margin, std::size_t row) {
    std::vector<std::size_t> chain;
    for (std::optional<std::size_t> at = row; at && *at < host.objects.size() && chain.size() < host.objects.size();
         at = host.objects[*at].parent)
        chain.push_back(*at);
    draw::Moved acc;
    for (auto r = chain.rbegin(); r != chain.rend(); ++r) {
        const auto& o = host.objects[*r];
        const auto found = table.find({host.layer_key(o), o.id});
        const draw::Adjust adjust = found != table.end() ? found->second : draw::Adjust{};
        if (adjust.hidden) return std::nullopt;
        const auto point = std::find_if(list.origins.begin(), list.origins.end(),
                                        [&](const auto& entry) { return entry.first == *r; });
        draw::F2 p = point != list.origins.end() ? point->second : draw::F2{0, 0};
        for (std::size_t axis = 0; axis < 2; ++axis) p[axis] += acc.offset[axis] + adjust.offset[axis];
        acc = acc.with(adjust, p, margin);
    }
    return acc.xf();
}

std::pair<draw::DrawList, std::vector<std::pair<std::size_t, draw::Xf>>> Session::adjusted(
    const AdjustTable& table, draw::F2 margin) const {
    draw::DrawList out = drawn;
    const auto moved = [&](std::uint64_t row) { return shift(table, static_cast<std::size_t>(row)); };
    // Sprites and text runs alike: their position moves.
    const auto shift_all = [&](auto& records) {
        std::erase_if(records, [&](auto& r) {
            const auto by = moved(r.object);
            if (!by) return true;
            r.pos[0] += (*by)[0];
            r.pos[1] += (*by)[1];
            return false;
        });
    };
    shift_all(out.sprites);
    shift_all(out.texts);
    std::erase_if(out.sparks, [&](draw::Spark& s) {
        const auto by = moved(s.object);
        if (!by) return true;
        for (draw::Vertex& v : s.quad) {
            v.pos[0] += (*by)[0];
            v.pos[1] += (*by)[1];
        }
        return false;
    });
    std::vector<std::pair<std::size_t, draw::Xf>> xfs;
    for (const auto& [row, point] : drawn.origins)
        if (const auto xf = xf_under(drawn, flow.host, table, margin, static_cast<std::size_t>(row));
            xf && !xf->is_identity())
            xfs.emplace_back(static_cast<std::size_t>(row), *xf);
    return {std::move(out), std::move(xfs)};
}

}  // namespace zvk_studio::screens
