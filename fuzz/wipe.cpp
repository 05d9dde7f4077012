// A layer wipe stepped to its end over the masks of a wipe file, with
// watchers placed on objects from the file's unread bytes.
#include <memory>

#include "fuzz/input.hpp"
#include "zvk_vrell/layer/layer.hpp"
#include "zvk_vrell/wipe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace wipe = zvk_vrell::wipe;
    const zvk_fuzz::Bytes bytes(data, size);
    auto wipe_data = wipe::WipeData::create(bytes);
    if (!wipe_data) return 0;
    // Bytes 0, 1 and 3 are not read by the wipe: they choose its length,
    // direction and where the watched objects stand.
    std::vector<zvk_vrell::layer::Object> objects(3);
    objects[1].set_slot_f32(0x3C, static_cast<float>(bytes[0]) * 2.0f);
    objects[1].set_slot_f32(0x40, static_cast<float>(bytes[3]) * 2.0f);
    objects[2].set_slot(0x3C, 0x7FC00000u | bytes[1]);  // not a number
    wipe::LayerWipe w;
    w.data = std::make_shared<const wipe::WipeData>(std::move(*wipe_data));
    w.frames = bytes[0];
    w.reverse = (bytes[1] & 1) != 0;
    w.callback = 1;
    w.watchers = {{0, 1, 0.5f, 1, true}, {1, 2, 0.25f, -1, false}, {2, 3, 0.0f, 0, false}, {9, 4, 0.0f, 1, false}};
    int callbacks = 0;
    for (std::uint32_t k = 0; k <= w.frames && w.data; ++k) {
        auto step = w.step(7, objects);
        if (step.callback) ++callbacks;
    }
    if (w.data || callbacks != 1) __builtin_trap();  // every wipe ends once
    return 0;
}
