// Key-bindings files: any bytes leave 71 entries, the table changed or not.
#include <cstddef>
#include <cstdint>

#include "zvk_vrell/keys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zvk_vrell::keys::Entries entries = zvk_vrell::keys::default_table;
    (void)zvk_vrell::keys::apply_file(entries, {data, size});
    return 0;
}
