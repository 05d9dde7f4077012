// The last drawn frame with edits shown, without running the scripts again.

#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

namespace draw = zvk_vrell::draw;

// The drawn frame is copied, so it stays as the scripts left it and a changed table can be applied
// afresh. Records with no shift are erased, the others move by it. The transforms come back beside
// the list, whose own xfs stay as drawn.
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
    // A spark has no single position, so the four corners of its quad move together.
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
    // Hidden rows and identity transforms are left out, so an absent row is either not shown or
    // needs no transform.
    for (const auto& [row, point] : drawn.origins)
        if (const auto xf = drawn.xf_under(flow.host, table, margin, static_cast<std::size_t>(row));
            xf && !xf->is_identity())
            xfs.emplace_back(static_cast<std::size_t>(row), *xf);
    return {std::move(out), std::move(xfs)};
}

}  // namespace zvk_studio::screens
