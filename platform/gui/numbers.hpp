#pragma once
// Number widgets over ImGui's drag and slider. ImGui reads typed text with
// the C library, which takes "nan" and "inf", and holds typed values to a
// range only when asked: these keep the old value when the typed text is
// no finite number and hold every value to the range when one is given.

#include <optional>
#include <string>

#include "gui/response.hpp"

namespace gui {

struct DragOptions {
    double speed = 1;
    std::optional<double> min{};
    std::optional<double> max{};
    int decimals = 2;
    std::string prefix{};
    std::string suffix{};
};

struct SliderOptions {
    double min = 0;
    double max = 1;
    std::optional<double> step{};  // values snap to multiples of it from min
    int decimals = 2;
};

class Context;

// True when the value changed this frame.
bool drag_value(Context& context, const char* id, double& value, const DragOptions& options = {});
bool slider(Context& context, const char* id, double& value, const SliderOptions& options);
// The same, also answering the widget's response: hovered, the press and
// drag of the pointer (a drag moves the value), `changed`.
bool drag_value(Context& context, const char* id, double& value, const DragOptions& options, Response& response);
bool slider(Context& context, const char* id, double& value, const SliderOptions& options, Response& response);

// The value as the widget keeps it: the old one for a number that is not
// finite, else held to [min, max] (either may be absent).
double kept_value(double typed, double old, std::optional<double> min, std::optional<double> max);

}  // namespace gui
