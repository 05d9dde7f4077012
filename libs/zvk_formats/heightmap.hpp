#pragma once
// Height maps (heightmap.csv): 600 decimal numbers in UTF-8 text, cut into
// three grids of 20 rows of 10.
//
// Concurrency: a plain function of its input; any thread may call it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "zvk_formats/util.hpp"

namespace zvk_formats::heightmap {

inline constexpr std::size_t grids = 3, rows = 20, columns = 10;
inline constexpr std::size_t numbers = grids * rows * columns;

using Row = std::array<double, columns>;
using Grid = std::array<Row, rows>;
using HeightMap = std::array<Grid, grids>;

// Number n of the file is column n mod 10 of row (n div 10) mod 20 of grid
// n div 200.
util::Result<HeightMap> parse(std::span<const std::uint8_t> bytes);

// A decimal number as the file writes it: optional sign, digits with at most
// one point, optional exponent; or inf, infinity, nan in any case, signed.
// Correctly rounded; too large is infinity, too small zero.
std::optional<double> parse_number(std::string_view piece);

}  // namespace zvk_formats::heightmap
