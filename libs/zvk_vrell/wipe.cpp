/*
 * Plays a layer's mask wipe one drawn frame at a time. `WipeData::create` takes a mask count and
 * the mask bytes from a file, `LayerWipe::step` turns the frame counter into two neighbouring
 * masks and a blend factor, and `watch` samples that pair at an object's place to decide on an
 * event. The count and the stored bytes are independent, so a mask may be absent: that step then
 * has no record or events, but the frame still advances.
 */
#include "zvk_vrell/wipe.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "zvk_vrell/layer/layer.hpp"

namespace zvk_vrell::wipe {

namespace {

// Truncation toward zero as a 32-bit integer; `outside` for values that are
// not finite or do not fit.
std::int32_t truncate_i32(float v, std::int32_t outside) {
    // Casting a float that does not fit is undefined, so the range is tested first; -2147483648
    // also counts as outside.
    if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0f) return outside;
    return static_cast<std::int32_t>(v);
}

const std::uint8_t* mask_at(const WipeData& data, std::int32_t position) {
    if (position < 0) return nullptr;
    const std::uint64_t start = static_cast<std::uint64_t>(position) * kMaskSize;
    // Comparing before subtracting keeps the difference from wrapping. With 1500 bytes mask 0
    // fits, but mask 1 has only 476 left and gives null.
    if (start > data.masks.size() || data.masks.size() - start < kMaskSize) return nullptr;
    return data.masks.data() + start;
}

}  // namespace

std::optional<WipeData> WipeData::create(std::span<const std::uint8_t> file) {
    if (file.size() <= 3) return std::nullopt;
    WipeData out;
    out.count = file[2];
    if (file.size() > 4) out.masks.assign(file.begin() + 4, file.end());
    return out;
}

WipeStep LayerWipe::step(std::uint32_t layer_key, const std::vector<layer::Object>& objects) {
    WipeStep out;
    if (!data) return out;
    const std::uint32_t count = data->count;
    // Frame 5 of 16 over 8 masks gives 2.5: halfway from mask 2 to mask 3. With 0 frames, 0/0 is
    // NaN and ends up naming no mask.
    const float m = (static_cast<float>(frame) / static_cast<float>(frames)) * static_cast<float>(count);
    const std::int32_t i = truncate_i32(m, INT32_MIN);
    float progress = m - static_cast<float>(i);
    // Positions in 32-bit words that wrap, as negative ones name no mask.
    std::uint32_t next = static_cast<std::uint32_t>(i) + 1;
    std::uint32_t current = static_cast<std::uint32_t>(i);
    if (reverse) {
        // Counts from the far end: of 8 masks, i = 2 plays 5 to 4. At i = 7 `next` wraps to a huge
        // value, which the check below catches.
        next = count - static_cast<std::uint32_t>(i) - 2;
        current = count - static_cast<std::uint32_t>(i) - 1;
    }
    if (next >= count) {
        // No neighbour is left, so the last mask is held unblended.
        progress = 0.0f;
        next = current;
    }
    const std::uint8_t* from = mask_at(*data, static_cast<std::int32_t>(current));
    const std::uint8_t* to = mask_at(*data, static_cast<std::int32_t>(next));
    if (from && to) {
        WipeRecord r;
        std::memcpy(r.from_mask.data(), from, kMaskSize);
        std::memcpy(r.to_mask.data(), to, kMaskSize);
        r.mask = r.from_mask;
        r.layer = layer_key;
        r.progress = progress;
        std::vector<Watcher> kept;
        kept.reserve(watchers.size());
        for (const Watcher& w : watchers) {
            auto event = watch(w, progress, r.from_mask, r.to_mask, objects);
            if (event) out.events.push_back(*event);
            if (!event || !w.once) kept.push_back(w);
        }
        // Survivors keep their order; the list is untouched on steps without both masks.
        watchers = std::move(kept);
        out.record = std::move(r);
    }
    ++frame;
    // At least, not exactly: a wipe of 0 frames ends after its first step.
    if (frame >= frames) {
        // Later steps return at the top, so the callback is reported once.
        data.reset();
        if (callback != 0) out.callback = callback;
    }
    return out;
}

std::optional<frontend::FeEvent> watch(const Watcher& watcher, float progress, const Mask& from, const Mask& to,
                                       const std::vector<layer::Object>& objects) {
    if (watcher.object >= objects.size()) return std::nullopt;
    const layer::Object& o = objects[watcher.object];
    const std::int32_t x = truncate_i32(o.slot_f32(0x3C), 0);
    const std::int32_t y = truncate_i32(o.slot_f32(0x40), 0);
    // One cell is 32 units: x = 100, y = 70 gives 64 + 3 = 67. A y of -1 gives at least 0xFFE0,
    // off the mask.
    const std::uint32_t index =
        (static_cast<std::uint32_t>(y) & 0xFFE0u) + ((static_cast<std::uint32_t>(x) >> 5) & 0x7FFu);
    float a = 0.0f;
    float b = 0.0f;
    // Off the mask the level stays 0, which can still fire a watcher.
    if (index <= 1023) {
        a = static_cast<float>(from[index]) * 0.003921569f;
        b = static_cast<float>(to[index]) * 0.003921569f;
    }
    const float v = a + (b - a) * progress;
    const bool fires = (watcher.direction == 1 && v > watcher.threshold) ||
                       (watcher.direction == 0 && v == watcher.threshold) ||
                       (watcher.direction == -1 && v < watcher.threshold);
    if (!fires) return std::nullopt;
    return frontend::FeEvent{frontend::EventKind::Buttons, static_cast<std::uint8_t>(watcher.once ? 1 : 0),
                             watcher.key, std::bit_cast<std::uint32_t>(v)};
}

}  // namespace zvk_vrell::wipe
