// One compiled script's bytes as the studio hands them over for naming its
// objects; every name given must hash to its key.
#include <cstdlib>
#include <vector>

#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/names/names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::vector<std::uint8_t>> scripts = {{data, data + size}};
    for (const auto& [hash, name] : zvk_frontend::names::object_names(scripts, std::nullopt))
        if (zvk_formats::flow::name_hash(name) != hash) std::abort();
    return 0;
}
