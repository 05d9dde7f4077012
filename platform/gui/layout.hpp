#pragma once
// Rows of widgets: a horizontal row keeps its items on one line; a
// wrapping row starts a new line when the next item does not fit. The
// kit's widgets ask `before_item` for their place.

#include <functional>

namespace gui {

class Context;

void horizontal(Context& context, const std::function<void()>& items);
void horizontal_wrapped(Context& context, const std::function<void()>& items);

// Places the next item of `width` points in the innermost row, if any.
void before_item(Context& context, float width);

}  // namespace gui
