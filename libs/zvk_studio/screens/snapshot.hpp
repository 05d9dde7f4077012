#pragma once
// A snapshot of the screen layouts: the whole table of layer layouts by
// layer hash, as undo and redo keep it. Compared as the records' own
// equality, except that two NaNs in one field count as equal, so that a
// layout read with a NaN does not look changed for ever.

#include <cstdint>
#include <map>

#include "zvk_frontend/crops/file.hpp"
#include "zvk_frontend/layouts/records.hpp"

namespace zvk_studio::screens {

using Snapshot = std::map<std::uint32_t, zvk_frontend::layouts::LayerLayout>;

bool same(const zvk_frontend::layouts::ObjectLayout& a, const zvk_frontend::layouts::ObjectLayout& b);
bool same(const zvk_frontend::layouts::LayerLayout& a, const zvk_frontend::layouts::LayerLayout& b);
bool same(const Snapshot& a, const Snapshot& b);
bool same(const zvk_frontend::crops::CropMap& a, const zvk_frontend::crops::CropMap& b);

// Every layer tidied (empty object layouts dropped, the rest by id), and
// layers left with neither objects nor additions dropped.
Snapshot tidied(const Snapshot& table);

}  // namespace zvk_studio::screens
