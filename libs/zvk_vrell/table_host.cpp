/*
 * Answers a script's native calls from a map keyed by name hash, logging each request before
 * looking up and running its function.
 */
#include "zvk_vrell/table_host.hpp"

#include <fmt/format.h>

#include "zvk_formats/name_hash.hpp"

namespace zvk_vrell::vm {

void TableHost::add(std::string_view name, Native native) {
    natives_[zvk_formats::flow::name_hash(name)] = std::move(native);
}

bool TableHost::has_native(std::uint32_t hash) { return natives_.contains(hash); }

Result<std::uint32_t> TableHost::call(Vm& vm, std::uint32_t hash, std::span<const std::uint32_t> args,
                                      std::uint32_t float_mask) {
    // Logged before the lookup, so a call that ends in the error below is in the log too, with its
    // own copy of the arguments.
    calls.push_back(Call{hash, {args.begin(), args.end()}, float_mask});
    const auto it = natives_.find(hash);
    if (it == natives_.end()) return zvk_core::fail(Error::native(fmt::format("no native with hash {:#010x}", hash)));
    // A copy, so that a native may register others while it runs.
    const Native native = it->second;
    return native(vm, args, float_mask);
}

}  // namespace zvk_vrell::vm
