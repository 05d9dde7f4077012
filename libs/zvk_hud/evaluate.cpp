// Evaluating a scene against a value table into one frame's quads.

#include <algorithm>
#include <bit>
#include <cmath>

#include "zvk_hud/frame.hpp"
#include "zvk_hud/values.hpp"

namespace zvk_hud {

namespace {

// Rust's total order of floats: -NaN < -inf < ... < -0 < +0 < ... < inf < NaN.
std::int32_t total_key(float f) {
    const auto bits = std::bit_cast<std::int32_t>(f);
    // For a negative float the shifted sign gives a mask of 31 ones, which flips all but the sign
    // bit so that larger magnitudes sort lower. Thus -0 becomes -1, just below +0 at 0.
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// Only the inputs are compared, so a stable sort leaves keys with the same input in their given
// order.
bool total_less(const Vec2& a, const Vec2& b) { return total_key(a[0]) < total_key(b[0]); }

// NaN gives 0, like the other clamps of outside numbers here.
float clamp01(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }

// Nearest whole number (halves away from zero) within 0..max; NaN and
// negatives give 0. Clamped as a float so no value overflows the cast.
std::uint64_t whole_count(float x, std::uint64_t max) {
    // A double holds the nine-digit limit 999999999 exactly, which a float cannot. With a limit of
    // 999, 2.5 gives 3 and 1000 gives 999.
    const double n = std::round(static_cast<double>(x));
    if (!(n > 0)) return 0;
    if (n >= static_cast<double>(max)) return max;
    return static_cast<std::uint64_t>(n);
}

// Maps layout units to window pixels, one scale and offset per axis. Rectangles stay in layout
// units down the whole tree and are mapped only when recorded or drawn.
struct Transform {
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    float x(float q) const { return q * scale[0] + offset[0]; }
    float y(float q) const { return q * scale[1] + offset[1]; }
    Rect map_ordered(const Rect& r) const {
        float x0 = x(r[0]), y0 = y(r[1]), x1 = x(r[2]), y1 = y(r[3]);
        // A negative scale reverses the corners, so they are put back in order. This loses the
        // mirroring, which is why draw_image maps its corners itself and swaps the texture sides
        // with them.
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        return {x0, y0, x1, y1};
    }
};

bool finite(std::span<const float> a) {
    for (float f : a)
        if (!std::isfinite(f)) return false;
    return true;
}

// A draw that is no reversed or empty rectangle and carries no NaN or
// infinity to the GPU.
bool drawable(const Draw& d) {
    return d.rect[2] > d.rect[0] && d.rect[3] > d.rect[1] && finite(d.rect) && finite(d.uv) && finite(d.colour);
}

// Walks the element tree depth first, adding a Placed record for each element reached and quads
// for the visible ones. It holds references, so the values and the frame must outlive it.
class Evaluation {
public:
    Evaluation(const Values& values, bool honour_hidden, Frame& frame)
        : values_(values), honour_hidden_(honour_hidden), frame_(frame) {}

    void place_copies(const Element& e, const Rect& pb, const Transform& t, float opacity, bool parent_visible) {
        if (e.repeat.count.empty()) {
            place(e, pb, t, opacity, parent_visible);
            return;
        }
        // A count of zero, a negative or a NaN places nothing at all, not even a record. The
        // copies share one path, so the path alone does not tell them apart.
        const std::uint64_t count = whole_count(values_.number(e.repeat.count), e.repeat.max);
        for (std::uint64_t i = 0; i < count && !full(); ++i)
            place(e.copy(static_cast<std::uint32_t>(i)), pb, t, opacity, parent_visible);
    }

    // Indices from the scene's top list down to the current element. The caller sets the first
    // before place_copies, and place pushes and pops the rest around each child.
    Path path;

private:
    const Values& values_;
    bool honour_hidden_;
    Frame& frame_;

    // The cap counts records, not quads, and invisible elements use it up too. It is tested in
    // each loop as well as in place, so large nested repeats stop early.
    bool full() const { return frame_.placed.size() >= max_placed; }

    // The steps depend on one another: drivers change the inputs, these give the rectangle, the
    // rectangle gives the pivot for the transform, and children are laid out from the finished
    // rectangle and transform.
    void place(const Element& e, const Rect& pb, const Transform& t, float inherited, bool parent_visible) {
        if (full()) return;
        Vec2 amin = e.anchors.min, amax = e.anchors.max, p = e.position, z = e.size, k{1, 1};
        float o = e.opacity;
        const Image* image = std::get_if<Image>(&e.kind);
        float f = image ? image->fill : 1.0f;
        // Judged from the element's own anchors before any driver runs. Anchor drivers move both
        // ends alike, so they cannot turn a fixed axis into a stretched one.
        const bool stretch[2] = {e.anchors.min[0] != e.anchors.max[0], e.anchors.min[1] != e.anchors.max[1]};

        for (const Driver& driver : e.drivers) {
            const float d = driver.at(values_.number(driver.value));
            switch (driver.property) {
            case Property::X:
            case Property::Y: {
                const std::size_t a = driver.property == Property::X ? 0 : 1;
                p[a] += d;
                // On a stretched axis size is the far inset, so it must shrink by the amount the
                // near inset grows. A shift of 10 then moves both edges by 10 and keeps the width.
                if (stretch[a]) z[a] -= d;
                break;
            }
            case Property::Width:
            case Property::Height: {
                const std::size_t a = driver.property == Property::Width ? 0 : 1;
                // A smaller far inset means a wider element, hence the opposite sign when
                // stretched.
                z[a] += stretch[a] ? -d : d;
                break;
            }
            case Property::AnchorX: amin[0] += d, amax[0] += d; break;
            case Property::AnchorY: amin[1] += d, amax[1] += d; break;
            // The factor starts at 1 and later multiplies the element's scale, so a driver value
            // of -0.5 halves the element and a mirrored one stays mirrored.
            case Property::Scale: k[0] += d, k[1] += d; break;
            case Property::ScaleX: k[0] += d; break;
            case Property::ScaleY: k[1] += d; break;
            case Property::Opacity: o += d; break;
            case Property::Fill: f += d; break;
            }
        }

        const Vec2 parent_size{pb[2] - pb[0], pb[3] - pb[1]};
        Rect b{};
        for (std::size_t a = 0; a < 2; ++a) {
            const float w = parent_size[a];
            float x0 = 0, x1 = 0;
            if (stretch[a]) {
                x0 = amin[a] * w + p[a];
                x1 = amax[a] * w - z[a];
            } else {
                // Alignment picks the point of the box that sits on the anchor. With parent width
                // 640, anchor 1, position -16, size 48 and alignment 1, the box runs from 576 to
                // 624.
                x0 = amin[a] * w + p[a] - e.alignment[a] * z[a];
                x1 = x0 + z[a];
            }
            b[a] = x0 + pb[a];
            b[a + 2] = x1 + pb[a];
        }

        Transform own;
        for (std::size_t a = 0; a < 2; ++a) {
            const float s = k[a] * e.scale[a];
            const float pivot = b[a] + e.pivot[a] * (b[a + 2] - b[a]);
            own.scale[a] = s * t.scale[a];
            // This offset keeps the pivot still while the rest scales around it. With s = -1, a
            // pivot of 320 and an unscaled parent it is 640, so 64.4 maps to 575.6.
            own.offset[a] = pivot * (1 - s) * t.scale[a] + t.offset[a];
        }

        // Visibility passes down, so no child can show inside a hidden parent. Hidden elements are
        // still recorded and their children still walked.
        const bool visible = parent_visible && values_.shows(e.show_if) && !(honour_hidden_ && e.hidden);

        // Taken before the push so that it is this element's own place in the list, which its
        // quads then carry.
        const std::size_t index = frame_.placed.size();
        Placed rec;
        rec.path = path;
        rec.rect = own.map_ordered(b);
        // The parent and anchor rectangles use the parent's transform, since the element's own
        // scale and mirroring must not affect them.
        rec.parent = t.map_ordered(pb);
        rec.anchor_rect = t.map_ordered(
            {pb[0] + amin[0] * parent_size[0], pb[1] + amin[1] * parent_size[1], pb[0] + amax[0] * parent_size[0],
             pb[1] + amax[1] * parent_size[1]});
        rec.scale = t.scale;
        rec.parent_size = parent_size;
        rec.visible = visible;
        frame_.placed.push_back(std::move(rec));

        // Clamped after all drivers have been added, then multiplied down the tree: 0.5 inside 0.5
        // draws at 0.25. Colour and tint are not inherited.
        const float opacity = inherited * clamp01(o);

        if (visible && !std::holds_alternative<Group>(e.kind)) {
            Rgba tint{1, 1, 1, 1};
            if (!e.tint.empty() && !values_.empty())
                if (const Value* v = values_.get(e.tint))
                    if (const auto* c = std::get_if<Value::Colour>(&v->data)) tint = c->value;
            Rgba colour{};
            for (std::size_t c = 0; c < 4; ++c) colour[c] = e.colour[c] * tint[c];
            colour[3] *= opacity;
            if (image)
                draw_image(*image, f, b, own, colour, index, e.layer);
            else
                draw_number(std::get<Number>(e.kind), b, own, colour, index, e.layer);
        }

        for (std::size_t i = 0; i < e.children.size() && !full(); ++i) {
            path.push_back(i);
            place_copies(e.children[i], b, own, opacity, visible);
            path.pop_back();
        }
    }

    void draw_image(const Image& im, float fill, const Rect& b, const Transform& t, const Rgba& colour,
                    std::size_t index, std::uint32_t layer) {
        const float fc = clamp01(fill);
        if (fc == 0) return;
        std::string name = values_.substitute(im.texture);
        if (name.empty()) return;
        float ul = im.uv[0], ur = im.uv[2], vt = im.uv[1], vb = im.uv[3];
        // Flips come before the crop, so the part that is cut away is always at the unfilled end
        // as laid out.
        if (im.flip[0]) std::swap(ul, ur);
        if (im.flip[1]) std::swap(vt, vb);
        Rect r = b;
        const float width = b[2] - b[0], height = b[3] - b[1];
        switch (im.fill_from) {
        case Edge::Left:
            // The edge named by fill_from stays put and the opposite one moves. Cropping cuts the
            // texture in the same proportion: fill 0.35 with a right limit of 0.7421875 leaves
            // about 0.26. Otherwise the whole range is squeezed in.
            r[2] = b[0] + fc * width;
            if (im.crop) ur = ul + fc * (ur - ul);
            break;
        case Edge::Right:
            r[0] = b[2] - fc * width;
            if (im.crop) ul = ur + fc * (ul - ur);
            break;
        case Edge::Top:
            r[3] = b[1] + fc * height;
            if (im.crop) vb = vt + fc * (vb - vt);
            break;
        case Edge::Bottom:
            r[1] = b[3] - fc * height;
            if (im.crop) vt = vb + fc * (vt - vb);
            break;
        }
        float x0 = t.x(r[0]), y0 = t.y(r[1]), x1 = t.x(r[2]), y1 = t.y(r[3]);
        // The texture sides are swapped along with the corners, so the rectangle is in order for
        // drawable and the picture still appears mirrored.
        if (x0 > x1) std::swap(x0, x1), std::swap(ul, ur);
        if (y0 > y1) std::swap(y0, y1), std::swap(vt, vb);
        Draw d{std::move(name), {x0, y0, x1, y1}, {ul, vt, ur, vb}, colour, index, layer};
        if (drawable(d)) frame_.draws.push_back(std::move(d));
    }

    void draw_number(const Number& n, const Rect& b, const Transform& t, const Rgba& colour, std::size_t index,
                     std::uint32_t layer) {
        // Nine digits at most keeps the power of ten small, and at least one keeps digits - 1 from
        // wrapping round.
        const std::uint32_t digits = std::clamp<std::uint32_t>(n.digits, 1, 9);
        std::uint64_t top = 1;
        for (std::uint32_t i = 0; i < digits; ++i) top *= 10;
        const std::uint64_t value = whole_count(values_.number(n.value), top - 1);
        std::string text(digits, '0');
        std::uint64_t rest = value;
        // Digits are written from the last backwards and unused places keep their zero, so 87 in
        // three digits gives 087. Values too large stop at all nines.
        for (std::size_t i = digits; i-- > 0; rest /= 10) text[i] = static_cast<char>('0' + rest % 10);

        const float run = n.glyph[0] + static_cast<float>(digits - 1) * n.step;
        // Justify shares out the space left over: 0 puts the run at the left and 1 at the right.
        // The space may be negative, and the run then overhangs the box.
        const float sx = b[0] + n.justify * ((b[2] - b[0]) - run);
        const float sy = b[1] + 0.5f * ((b[3] - b[1]) - n.glyph[1]);
        // The run is mapped as one block and its digits are then laid rightwards from its left
        // edge by the scale's absolute value. In a mirrored group the number moves across but
        // still reads forwards.
        const Rect q = t.map_ordered({sx, sy, sx + run, sy + n.glyph[1]});
        const float a = std::fabs(t.scale[0]);

        for (std::size_t i = 0; i < digits; ++i) {
            std::string name = n.numerals;
            for (std::size_t at = name.find("{d}"); at != std::string::npos; at = name.find("{d}", at + 1))
                name.replace(at, 3, 1, text[i]);
            const float x0 = q[0] + static_cast<float>(i) * n.step * a;
            Draw d{std::move(name), {x0, q[1], x0 + n.glyph[0] * a, q[3]}, {0, 0, 1, 1}, colour, index, layer};
            if (drawable(d)) frame_.draws.push_back(std::move(d));
        }
    }
};

}  // namespace

float Driver::at(float input) const {
    // Zero means no change, because place adds the result to the property.
    if (keys.empty()) return 0;
    std::vector<Vec2> sorted;
    const std::vector<Vec2>* ks = &keys;
    // In order means each input at most the next by number, so +0 then -0
    // stays as given and a NaN anywhere asks for the sort.
    const auto out_of_order = [](const Vec2& a, const Vec2& b) { return !(a[0] <= b[0]); };
    if (std::adjacent_find(keys.begin(), keys.end(), out_of_order) != keys.end()) {
        sorted = keys;
        std::stable_sort(sorted.begin(), sorted.end(), total_less);
        ks = &sorted;
    }
    const Vec2& first = ks->front();
    const Vec2& last = ks->back();
    if (first[0] >= input) return first[1];
    // Inputs outside the keys hold the end values instead of extending the line. A NaN input gives
    // the last key's output.
    if (std::isnan(input) || input >= last[0] || ks->size() == 1) return last[1];
    for (std::size_t i = 1; i < ks->size(); ++i) {
        const Vec2& k1 = (*ks)[i];
        if (!(k1[0] >= input)) continue;
        const Vec2& k0 = (*ks)[i - 1];
        // With keys (0, -1) and (1, 0), an input of 0.25 gives -0.75. If the earlier key's input
        // is NaN the comparison fails and the later key's output is used.
        const float t = k1[0] > k0[0] ? (input - k0[0]) / (k1[0] - k0[0]) : 1.0f;
        return k0[1] + (k1[1] - k0[1]) * t;
    }
    // Only a NaN key input lies beyond the given input here.
    return last[1];
}

Frame Scene::evaluate(Vec2 window, const Values& values, bool honour_hidden) const {
    Frame frame;
    const float w = window[0], h = window[1];
    // A zero, negative or non-finite side has no scale: nothing to place.
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return frame;
    // At least 1, so a zero, negative or NaN design side cannot spoil the divisions below.
    const float dw = std::fmax(design[0], 1.0f), dh = std::fmax(design[1], 1.0f);
    float s = 0;
    Vec2 sc{};
    switch (scale) {
    case ScaleRule::ShortestSide: s = std::fmin(w, h) / std::fmin(dw, dh); break;
    case ScaleRule::LongestSide: s = std::fmax(w, h) / std::fmax(dw, dh); break;
    case ScaleRule::Width: s = w / dw; break;
    case ScaleRule::Height: s = h / dh; break;
    // For a 640 by 480 design in a 1280 by 720 window, Fit takes 1.5 and sees about 853 by 480,
    // while Fill takes 2 and sees 640 by 360.
    case ScaleRule::Fit: s = std::fmin(w / dw, h / dh); break;
    case ScaleRule::Fill: s = std::fmax(w / dw, h / dh); break;
    case ScaleRule::Stretch: sc = {w / dw, h / dh}; break;
    }
    if (scale != ScaleRule::Stretch) sc = {s, s};
    if (!(sc[0] > 0 && sc[1] > 0 && std::isfinite(sc[0]) && std::isfinite(sc[1]))) return frame;
    frame.scale = sc;
    frame.view = {w / sc[0], h / sc[1]};

    Evaluation run(values, honour_hidden, frame);
    const Rect root{0, 0, frame.view[0], frame.view[1]};
    // The root carries the window scale, so layout runs in view units and every mapped rectangle
    // comes out in pixels.
    const Transform identity{sc, {0, 0}};
    for (std::size_t i = 0; i < elements.size() && frame.placed.size() < max_placed; ++i) {
        run.path = {i};
        run.place_copies(elements[i], root, identity, 1.0f, true);
    }
    // Equal layers must keep the walk's order, parents before children and earlier siblings first.
    // The records are not sorted, so each quad's index stays valid.
    std::stable_sort(frame.draws.begin(), frame.draws.end(),
                     [](const Draw& a, const Draw& b) { return a.layer < b.layer; });
    return frame;
}

std::optional<std::array<float, 3>> team_colour(std::span<const std::uint8_t> pixels, std::uint32_t width) {
    // Column 95 lies in row 8 only when the rows are wider than 95 pixels.
    if (width <= 95) return std::nullopt;
    // Four bytes per pixel, reckoned in 64 bits so a huge width cannot wrap. For width 256 the
    // offset is (8 * 256 + 95) * 4 = 8572, and 8575 bytes are enough because the fourth byte is
    // not read.
    const std::uint64_t offset = (std::uint64_t{8} * width + 95) * 4;
    if (pixels.size() < offset + 3) return std::nullopt;
    return std::array<float, 3>{pixels[offset] / 255.0f, pixels[offset + 1] / 255.0f, pixels[offset + 2] / 255.0f};
}

std::string texture_path(std::string_view name) {
    // A slash marks a name that already has its folder, such as teams/England/ZVK_GUI_WhisketBar,
    // which only gains the ending. A bare topbar becomes root/HUD/topbar.fsh.
    if (name.find('/') != std::string_view::npos) return std::string(name) + ".fsh";
    return "root/HUD/" + std::string(name) + ".fsh";
}

}  // namespace zvk_hud
