// Key-bindings files: any bytes leave 71 entries, the table changed or not;
// then the bindings are read, rebound and freed over whatever sections the
// loaded markers leave.
#include <cstddef>
#include <cstdint>

#include "zvk_vrell/keys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zvk_vrell::keys::Keys keys;
    (void)zvk_vrell::keys::apply_file(keys.entries, {data, size});
    for (std::uint8_t player : {0, 1, 5}) {
        for (std::uint16_t control = 0; control < 24; ++control) {
            const std::uint16_t key = keys.get(player, control);
            keys.set(player, control, static_cast<std::uint16_t>(key + 1));
        }
        keys.set(player, 16, 30);
        for (std::uint16_t key : {0, 20, 59, 119, 242, 0xFFFF}) (void)keys.is_free(player, key);
    }
    return 0;
}
