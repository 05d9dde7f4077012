#pragma once
// A bare front-end host whose natives are called as a script calls them:
// by name hash, with argument words, and bytes placed in script memory.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_testing::fe_calls {

struct Host {
    zvk_vrell::vm::Vm vm;
    zvk_vrell::frontend::FrontEnd host = zvk_vrell::frontend::FrontEnd::create();

    zvk_vrell::vm::Result<std::uint32_t> call(std::string_view name, std::vector<std::uint32_t> args) {
        return host.call(vm, zvk_formats::flow::name_hash(name), args, 0);
    }
    std::uint32_t ok(std::string_view name, std::vector<std::uint32_t> args = {}) {
        auto r = call(name, std::move(args));
        EXPECT_TRUE(r) << name << ": " << r.error().text();
        return r ? *r : 0xDEADBEEF;
    }
    std::string error(std::string_view name, std::vector<std::uint32_t> args = {}) {
        auto r = call(name, std::move(args));
        return r ? "(ok)" : r.error().text();
    }
    std::uint32_t put(std::vector<std::uint8_t> bytes) {
        const std::uint32_t at = *vm.memory.alloc(static_cast<std::uint32_t>(bytes.size()));
        EXPECT_TRUE(vm.memory.write(at, bytes));
        return at;
    }
    // A zero-terminated string.
    std::uint32_t text(std::string_view s) {
        std::vector<std::uint8_t> bytes(s.begin(), s.end());
        bytes.push_back(0);
        return put(std::move(bytes));
    }
    // A data-store entry made as the scripts make it; its address.
    std::uint32_t entry(std::uint32_t hash, std::uint32_t type, std::uint32_t count) {
        ok("DataStore_CreateEntry", {hash, type, count});
        return host.entry(hash)->address;
    }
};

inline std::uint32_t word(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace zvk_testing::fe_calls
