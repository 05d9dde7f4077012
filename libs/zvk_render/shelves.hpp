#pragma once
// Places rectangles in a square page row by row: each row (shelf) is as
// tall as the first rectangle that opened it, and a rectangle goes into
// the lowest shelf that holds it, else a new one. Nothing is freed singly;
// the page is emptied as a whole.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zvk_render::overlay {

class Shelves {
public:
    explicit Shelves(std::uint32_t side) : side_(side) {}

    // The top-left corner of a free width x height place, none when the
    // page has no room for it.
    std::optional<std::array<std::uint32_t, 2>> place(std::uint32_t width, std::uint32_t height);
    void clear();
    std::uint32_t side() const { return side_; }

private:
    struct Shelf {
        std::uint32_t top = 0;
        std::uint32_t height = 0;
        std::uint32_t used = 0;  // width taken from the left
    };
    std::uint32_t side_ = 0;
    std::uint32_t bottom_ = 0;  // below the last shelf
    std::vector<Shelf> shelves_;
};

}  // namespace zvk_render::overlay
