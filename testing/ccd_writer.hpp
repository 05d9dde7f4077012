#pragma once
// A writer of ".ccd" archives for tests: header, member table, names, then
// the members' bytes back to back as one Tamplex stream.

#include <cstdint>
#include <string>
#include <vector>

namespace zvk_testing {

struct CcdMember {
    std::string name;  // written byte for byte (Latin-1), "\" separators allowed
    std::vector<std::uint8_t> bytes;
};

// Header offsets, for tests that break an archive on purpose.
inline constexpr std::size_t ccd_blob_offset_at = 8;
inline constexpr std::size_t ccd_unpacked_size_at = 12;
inline constexpr std::size_t ccd_packed_size_at = 16;
inline constexpr std::size_t ccd_count_at = 20;
inline constexpr std::size_t ccd_table_at = 56;

std::vector<std::uint8_t> write_ccd(const std::vector<CcdMember>& members, std::uint8_t tamplex_flag = 0x10);

// Overwrites the little-endian word at `at`.
void put_le32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

}  // namespace zvk_testing
