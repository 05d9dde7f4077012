#pragma once
// Rows of widgets: a horizontal row keeps its items on one line; a
// wrapping row starts a new line when the next item does not fit. The
// kit's widgets ask `before_item` for their place.

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gui/input.hpp"

namespace gui {

class Context;

void horizontal(Context& context, const std::function<void()>& items);
void horizontal_wrapped(Context& context, const std::function<void()>& items);

// A grid: items fill its cells left to right; `end_row` starts the next row.
struct Grid {
    std::string id;
    int columns = 2;
    Vec2 spacing{8, 4};
    bool striped = false;
};
void grid(Context& context, const Grid& grid, const std::function<void()>& cells);
void end_row(Context& context);

void indent(Context& context, float points, const std::function<void()>& items);

// A section under a title, open or not at first; its open state is kept
// under `id` (the title when empty). True while open.
bool collapsing(Context& context, const std::string& title, const std::string& id, bool open_at_first,
                const std::function<void()>& body);
// A tree line with the caller's own header beside its arrow.
bool tree(Context& context, const std::string& id, bool open_at_first, const std::function<void()>& header,
          const std::function<void()>& body);

// Ids made of tuples, ("layer", hash) or ("pin", axis), for everything
// drawn while the scope lives.
class IdScope {
public:
    template <class... Parts>
    explicit IdScope(const Parts&... parts) {
        (push_part(parts), ...);
    }
    ~IdScope();
    IdScope(const IdScope&) = delete;
    IdScope& operator=(const IdScope&) = delete;

private:
    template <class Part>
    void push_part(const Part& part) {
        if constexpr (std::integral<Part>) {
            push(static_cast<std::uint64_t>(part));
        } else {
            push(std::string_view(part));
        }
    }
    void push(std::string_view part);
    void push(std::uint64_t part);
    int pushed_ = 0;
};

// Places the next item of `width` points in the innermost row, if any.
void before_item(Context& context, float width);

// Runs `content` with no row open: what a popup, menu, combo list, window
// or scroll area holds is laid out in its own window, not in the row or
// grid cell the opener stands in.
void with_own_rows(Context& context, const std::function<void()>& content);

}  // namespace gui
