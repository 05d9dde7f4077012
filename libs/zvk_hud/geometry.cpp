// Element boxes in the parent's unscaled frame, and the editing operations
// that keep a box where it is while its anchoring changes.

#include <string>

#include "zvk_hud/scene.hpp"

namespace zvk_hud {

namespace {

// Converts between an element's anchoring fields and the edges of its box, makes the numbered
// copies of repeated elements, and looks up elements by path. An axis counts as stretched when its
// two anchors differ, and that choice changes what position and size mean, so local_box and its
// inverse from_box have to branch on this same test. The two editing methods take the box first,
// change the field and then solve position and size back from the box.
bool stretched(const Anchors& a, std::size_t axis) { return a.min[axis] != a.max[axis]; }

// Position and size on one axis that give the box edges x0, x1.
void from_box(Element& e, std::size_t axis, float x0, float x1, float parent) {
    // Position and size are insets from the two anchors here. With anchors 0 and 1, a parent of
    // 640 and edges 10 and 110, position is 10 and size is 640 - 110 = 530.
    if (stretched(e.anchors, axis)) {
        e.position[axis] = x0 - e.anchors.min[axis] * parent;
        e.size[axis] = e.anchors.max[axis] * parent - x1;
    } else {
        // Size has to be set before position, which uses it for the alignment: edges 10 and 110 at
        // alignment 0.5 give 10 + 50 = 60.
        e.size[axis] = x1 - x0;
        e.position[axis] = x0 + e.alignment[axis] * e.size[axis] - e.anchors.min[axis] * parent;
    }
}

void set_from_box(Element& e, const Rect& box, Vec2 parent_size) {
    from_box(e, 0, box[0], box[2], parent_size[0]);
    from_box(e, 1, box[1], box[3], parent_size[1]);
}

void replace_hash(std::string& s, std::string_view text) {
    // The search goes on after the inserted text, so a replacement that itself holds "#" cannot
    // loop forever.
    for (std::size_t at = s.find('#'); at != std::string::npos; at = s.find('#', at + text.size()))
        s.replace(at, 1, text);
}

template <class Elements>
auto* walk(Elements& elements, std::span<const std::size_t> path) {
    // The type follows the constness of `elements`, and decltype does not evaluate the subscript,
    // so an empty list is fine. An empty path returns this null.
    decltype(&elements[0]) e = nullptr;
    auto* list = &elements;
    for (std::size_t index : path) {
        if (index >= list->size()) return decltype(e){nullptr};
        e = &(*list)[index];
        list = &e->children;
    }
    return e;
}

}  // namespace

Rect Element::local_box(Vec2 parent_size) const {
    Rect box{};
    for (std::size_t axis = 0; axis < 2; ++axis) {
        const float w = parent_size[axis];
        float x0 = 0, x1 = 0;
        if (stretched(anchors, axis)) {
            // The edges are not put in order: insets wider than the span give x1 below x0.
            x0 = anchors.min[axis] * w + position[axis];
            x1 = anchors.max[axis] * w - size[axis];
        } else {
            x0 = anchors.min[axis] * w + position[axis] - alignment[axis] * size[axis];
            x1 = x0 + size[axis];
        }
        box[axis] = x0;
        box[axis + 2] = x1;
    }
    return box;
}

void Element::set_anchors_keeping_box(const Anchors& new_anchors, Vec2 parent_size) {
    // Must be read before the anchors change, because local_box depends on them.
    const Rect box = local_box(parent_size);
    anchors = new_anchors;
    set_from_box(*this, box, parent_size);
}

void Element::set_alignment_keeping_box(Vec2 new_alignment, Vec2 parent_size) {
    const Rect box = local_box(parent_size);
    alignment = new_alignment;
    set_from_box(*this, box, parent_size);
}

Element Element::copy(std::uint32_t i) const {
    Element c = *this;
    c.repeat = Repeat{};
    const float n = static_cast<float>(i);
    for (std::size_t axis = 0; axis < 2; ++axis) {
        c.position[axis] += n * repeat.step[axis];
        // The size of a stretched axis is the far inset, so it shrinks by the same amount for the
        // far edge to move along.
        if (stretched(anchors, axis)) c.size[axis] -= n * repeat.step[axis];
    }
    c.index(std::to_string(i));
    return c;
}

void Element::index(std::string_view text) {
    replace_hash(tint, text);
    replace_hash(show_if, text);
    for (Driver& d : drivers) replace_hash(d.value, text);
    if (auto* im = std::get_if<Image>(&kind)) replace_hash(im->texture, text);
    if (auto* n = std::get_if<Number>(&kind)) replace_hash(n->value, text);
    for (Element& c : children) c.index(text);
}

const Element* Scene::get(std::span<const std::size_t> path) const { return walk(elements, path); }
Element* Scene::get(std::span<const std::size_t> path) { return walk(elements, path); }

std::vector<Element>* Scene::siblings_mut(std::span<const std::size_t> path) {
    if (path.empty()) return nullptr;
    // The last index is not checked, and a path of one index belongs to the root list.
    if (path.size() == 1) return &elements;
    Element* parent = get(path.first(path.size() - 1));
    return parent ? &parent->children : nullptr;
}

const Param* Scene::param(std::string_view name) const {
    for (const Param& p : params)
        if (p.name == name) return &p;
    return nullptr;
}

}  // namespace zvk_hud
