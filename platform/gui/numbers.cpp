/*
 * Wraps ImGui's double drag and slider so that the caller's value changes only through
 * `kept_value`. Each widget asks the row for its place, lets ImGui edit a copy, filters the copy,
 * then writes it back and records the final number. The comparison with the old value comes before
 * the write, since it decides the returned flag.
 */
#include "gui/numbers.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/context.hpp"
#include "gui/layout.hpp"

namespace gui {
namespace {

// A printf format for ImGui: the prefix and suffix with their own "%" doubled.
std::string format_of(const std::string& prefix, int decimals, const std::string& suffix) {
    const auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            out += c;
            if (c == '%') out += '%';
        }
        return out;
    };
    // With prefix "x ", 2 decimals and suffix " m" this gives "x %.2f m"; a suffix of "%" becomes
    // "%%", which prints as one sign.
    return fmt::format("{}%.{}f{}", escaped(prefix), std::clamp(decimals, 0, 12), escaped(suffix));
}

}  // namespace

// The upper bound is applied last, so it wins if the bounds cross: 4 held to min 5 and max 3 gives
// 3. A bound that is not finite is ignored.
double kept_value(double typed, double old, std::optional<double> min, std::optional<double> max) {
    if (!std::isfinite(typed)) return old;
    if (min && std::isfinite(*min)) typed = std::max(typed, *min);
    if (max && std::isfinite(*max)) typed = std::min(typed, *max);
    return typed;
}

namespace {

void log(Context& context, ItemKind kind, const char* id, double value) {
    if (!context.recorder()) return;
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    Item item{kind, id, {}, {{a.x, a.y}, {b.x, b.y}}};
    item.value = value;
    context.recorder()->items.push_back(std::move(item));
}

}  // namespace

bool drag_value(Context& context, const char* id, double& value, const DragOptions& options) {
    before_item(context, ImGui::CalcItemWidth());
    // ImGui writes into this copy, so the old value is still there to fall back on when the typed
    // number is not finite.
    double v = value;
    const std::string format = format_of(options.prefix, options.decimals, options.suffix);
    const double* min = options.min ? &*options.min : nullptr;
    const double* max = options.max ? &*options.max : nullptr;
    const float speed = std::isfinite(options.speed) ? static_cast<float>(options.speed) : 1.0f;
    ImGui::DragScalar(id, ImGuiDataType_Double, &v, speed, min, max, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    const double kept = kept_value(v, value, options.min, options.max);
    // A value that arrives outside the range counts as a change even without input: 12 with a max
    // of 10 becomes 10 and returns true.
    const bool changed = kept != value;
    value = kept;
    log(context, ItemKind::DragValue, id, value);
    return changed;
}

bool slider(Context& context, const char* id, double& value, const SliderOptions& options) {
    const float width = context.theme().spacing.slider_width;
    before_item(context, width > 0 ? width : ImGui::CalcItemWidth());
    if (width > 0) ImGui::SetNextItemWidth(width);
    const double lo = std::isfinite(options.min) ? options.min : 0;
    // A max below min, or one that is not finite, shrinks the range to the single value `lo`.
    const double hi = std::isfinite(options.max) ? std::max(options.max, lo) : lo;
    double v = value;
    const std::string format = format_of("", options.decimals, "");
    ImGui::SliderScalar(id, ImGuiDataType_Double, &v, &lo, &hi, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    double kept = kept_value(v, value, lo, hi);
    if (options.step && *options.step > 0 && std::isfinite(*options.step) && kept != value) {
        // Steps count from `lo`: for 0 to 1 by 0.1, 0.44 rounds to step 4 and gives 0.4. Rounding
        // can pass the end, as 1 by steps of 0.4 gives 1.2, so the result is cut to `hi`. An
        // untouched value is not snapped.
        kept = std::min(hi, lo + std::round((kept - lo) / *options.step) * *options.step);
    }
    const bool changed = kept != value;
    value = kept;
    log(context, ItemKind::Slider, id, value);
    return changed;
}

}  // namespace gui
