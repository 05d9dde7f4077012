#pragma once
// The painter's memory of where the glyphs of each text run went: a steady
// screen shapes each run once, not once a frame. A run is known by its
// font, its characters and its origin; the pixel size is the painter's,
// which forgets everything when it changes. What the last frame did not
// ask for is let go, so the memory holds about one screen's runs.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "zvk_text/renderer.hpp"

namespace zvk_game::fe {

struct PlacedGlyph {
    zvk_text::Placed placed;
    std::uint64_t texture = 0;  // the glyph picture's overlay id
};

struct RunKey {
    const void* font = nullptr;
    std::u16string text;
    float x = 0;
    float y = 0;
    // Bit for bit, so that equal keys hash alike (0.0 and -0.0 differ).
    bool operator==(const RunKey& other) const;
};

struct RunKeyHash {
    std::size_t operator()(const RunKey& k) const;
};

class PlacedRuns {
public:
    // The run's glyphs, from `place` (which gives them for the key) unless
    // this frame or the last one placed the same run.
    template <class Place>
    const std::vector<PlacedGlyph>& get(RunKey key, Place&& place) {
        if (auto it = now_.find(key); it != now_.end()) return it->second;
        if (auto node = before_.extract(key)) return now_.insert(std::move(node)).position->second;
        std::vector<PlacedGlyph> glyphs = place(key);
        return now_.emplace(std::move(key), std::move(glyphs)).first->second;
    }
    // At the start of a frame.
    void next_frame();
    void clear();

private:
    std::unordered_map<RunKey, std::vector<PlacedGlyph>, RunKeyHash> now_, before_;
};

}  // namespace zvk_game::fe
