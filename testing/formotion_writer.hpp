#pragma once
// Writer of synthetic formation-motion database texts for the tests, and a
// small database with one formotion for every formation state, enough for a
// match to run its formations.

#include <string>

#include "zvk_formats/formotion.hpp"

namespace zvk_testing {

// The database as the old text format writes it: the version item when it
// is not 0, every formotion with all its keys and waypoints, then every
// transfer list. Floats are written in their shortest form.
std::string write_formotion_db(const zvk_formats::formotion::Database& db);

// Per state a few formotions on both flanks, with headings on some
// waypoints and the beater and Rammet masks set for both.
zvk_formats::formotion::Database sample_formotion_db();

}  // namespace zvk_testing
