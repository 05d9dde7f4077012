#pragma once
// The data store's directory: where in script memory each named value of
// the front end lies. The scripts create every entry; the values belong to
// script memory and are never freed.

#include <cstdint>
#include <optional>
#include <vector>

#include "zvk_vrell/memory.hpp"
#include "zvk_vrell/text/values.hpp"

namespace zvk_vrell::frontend {

struct Entry {
    std::uint32_t hash = 0;  // name hash of the entry's name
    std::uint32_t type = 0;
    std::uint32_t address = 0;  // of element 0
    std::uint16_t count = 0;
    std::uint16_t size = 0;  // bytes per element
    bool operator==(const Entry&) const = default;
};

// The element size of a type code when creation gives none.
std::uint16_t default_size(std::uint32_t type);

// The directory and script memory as texts read them.
class DataStoreView : public text::Values {
public:
    DataStoreView(const std::vector<Entry>& directory, const memory::Memory& memory)
        : directory_(directory), memory_(memory) {}
    // The entry's whole block, when it lies inside one mapped region.
    std::optional<text::Value> value(std::uint32_t hash) const override;

private:
    const std::vector<Entry>& directory_;
    const memory::Memory& memory_;
};

}  // namespace zvk_vrell::frontend
