#pragma once
// Data-store values a test chooses, put into a running front end as its
// scripts would have made them: an entry the scripts did not create is
// made in script memory first.

#include <cstdint>
#include <span>
#include <string_view>

#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_testing::datastore {

// False when script memory has no room left.
inline bool put_key(zvk_vrell::frontend::FrontEnd& host, zvk_vrell::vm::Vm& vm, std::uint32_t key,
                    std::uint32_t value) {
    if (!host.entry(key)) {
        const auto at = vm.memory.alloc(4);
        if (!at) return false;
        host.datastore.push_back({key, 2, *at, 1, 4});
    }
    host.set_datastore_u32(vm.memory, key, value);
    return true;
}

inline bool put(zvk_vrell::frontend::FrontEnd& host, zvk_vrell::vm::Vm& vm, std::string_view name,
                std::uint32_t value) {
    return put_key(host, vm, zvk_formats::flow::name_hash(name), value);
}

// An array of 16-bit elements; an entry already there is replaced.
inline bool put_u16s(zvk_vrell::frontend::FrontEnd& host, zvk_vrell::vm::Vm& vm, std::string_view name,
                     std::span<const std::uint16_t> values) {
    const std::uint32_t key = zvk_formats::flow::name_hash(name);
    const auto count = static_cast<std::uint32_t>(values.size());
    const auto at = vm.memory.alloc(2 * count);
    if (!at) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(values[i]), static_cast<std::uint8_t>(values[i] >> 8)};
        if (!vm.memory.write(*at + 2 * i, bytes)) return false;
    }
    std::erase_if(host.datastore, [&](const zvk_vrell::frontend::Entry& e) { return e.hash == key; });
    host.datastore.push_back({key, 1, *at, static_cast<std::uint16_t>(count), 2});
    return true;
}

}  // namespace zvk_testing::datastore
