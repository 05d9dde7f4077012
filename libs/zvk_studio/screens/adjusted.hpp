#pragma once
// The transform that a table of adjustments (pins to the window's edges,
// scale about the object's point) puts on a drawn object through its
// chain of parents.

#include <cstddef>
#include <optional>

#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

// None when the table hides the row or one of its parents. `margin` is how
// far the window reaches past the 512-unit square on each side. The chain
// stops at a row outside the host's tables, and after as many rows as the
// host has.
std::optional<zvk_vrell::draw::Xf> xf_under(const zvk_vrell::draw::DrawList& list,
                                            const zvk_vrell::frontend::FrontEnd& host, const AdjustTable& table,
                                            zvk_vrell::draw::F2 margin, std::size_t row);

}  // namespace zvk_studio::screens
