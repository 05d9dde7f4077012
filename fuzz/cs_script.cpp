// Cutscene scripts: any bytes read to blocks, each key found where it stands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zvk_formats/cs_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& block : zvk_formats::cs_script::parse({data, size})) {
        for (const auto& [key, value] : block.entries) {
            const auto found = block.get(key);
            if (!found || *found != value) std::abort();
        }
    }
    return 0;
}
