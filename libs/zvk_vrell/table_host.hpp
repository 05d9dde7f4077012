#pragma once
// A host whose natives are plain functions keyed by name hash: for tests,
// benchmarks and tools that run scripts without the front end. It records
// every native call it answers.

#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zvk_vrell/vm.hpp"

namespace zvk_vrell::vm {

class TableHost : public Host {
public:
    using Native = std::function<Result<std::uint32_t>(Vm&, std::span<const std::uint32_t> args, std::uint32_t float_mask)>;

    struct Call {
        std::uint32_t hash = 0;
        std::vector<std::uint32_t> args;
        std::uint32_t float_mask = 0;
    };

    // Registers (or replaces) the native of this name.
    void add(std::string_view name, Native native);

    bool has_native(std::uint32_t hash) override;
    Result<std::uint32_t> call(Vm& vm, std::uint32_t hash, std::span<const std::uint32_t> args,
                               std::uint32_t float_mask) override;

    std::vector<Call> calls;

private:
    std::unordered_map<std::uint32_t, Native> natives_;
};

}  // namespace zvk_vrell::vm
