#pragma once
// What texts read of the front end's data store: an entry's whole value by
// the name hash of its name. Texts never write through it.

#include <cstdint>
#include <optional>
#include <vector>

namespace zvk_vrell::text {

struct Value {
    std::vector<std::uint8_t> bytes;
    std::uint32_t type = 0;
    std::uint16_t count = 0;  // elements
    std::uint16_t size = 0;   // bytes per element

    // The little-endian word of bytes 12 to 15, of those that exist.
    std::uint32_t word() const;
    // The same of bytes `at` to `at` + 3; bytes past the end count as 0.
    std::uint32_t word_at(std::size_t at) const;
};

class Values {
public:
    virtual ~Values() = default;
    virtual std::optional<Value> value(std::uint32_t hash) const = 0;
};

}  // namespace zvk_vrell::text
