// Field by field as Scene's own equality, with one change: floats compare
// as numbers but two NaNs are the same. A field added to the scene model
// must be added here too (the test compares against `==` on scenes without
// NaN).

#include "zvk_studio/app/same.hpp"

#include <cmath>
#include <variant>

namespace zvk_studio::app {

namespace {

using namespace zvk_hud;

// Declared ahead because elements nest through their children. The vector template below looks
// names up where it is written, and argument-dependent lookup searches the element's own
// namespace, not this one.
bool eq(const Element& a, const Element& b);

// A NaN equals nothing under `==`, itself included, hence the second test. Zero and minus zero
// still compare equal.
bool eq(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

template <std::size_t N>
bool eq(const std::array<float, N>& a, const std::array<float, N>& b) {
    for (std::size_t i = 0; i < N; ++i)
        if (!eq(a[i], b[i]))
            return false;
    return true;
}

// The index test comes first, so the std::get calls on `b` cannot throw. Only scalars and colours
// need the NaN rule here; the other alternatives use their own `==`.
bool eq(const Value& a, const Value& b) {
    if (a.data.index() != b.data.index())
        return false;
    if (auto* s = std::get_if<Value::Scalar>(&a.data))
        return eq(s->value, std::get<Value::Scalar>(b.data).value);
    if (auto* c = std::get_if<Value::Colour>(&a.data))
        return eq(c->value, std::get<Value::Colour>(b.data).value);
    return a == b;
}

bool eq(const Param& a, const Param& b) {
    return a.name == b.name && eq(a.value, b.value) && eq(a.range, b.range) && a.hint == b.hint && a.note == b.note;
}

// Images and numbers are compared field by field. For any other alternative the same index is
// enough, so one that gains fields needs its own branch.
bool eq(const Kind& a, const Kind& b) {
    if (a.index() != b.index())
        return false;
    if (auto* i = std::get_if<Image>(&a)) {
        const auto& j = std::get<Image>(b);
        return i->texture == j.texture && eq(i->uv, j.uv) && i->flip == j.flip && eq(i->fill, j.fill) &&
               i->fill_from == j.fill_from && i->crop == j.crop;
    }
    if (auto* n = std::get_if<Number>(&a)) {
        const auto& m = std::get<Number>(b);
        return n->value == m.value && n->digits == m.digits && n->numerals == m.numerals && eq(n->glyph, m.glyph) &&
               eq(n->step, m.step) && eq(n->justify, m.justify);
    }
    return true;
}

// The key counts are compared before the loop, which indexes both lists with one counter.
bool eq(const Driver& a, const Driver& b) {
    if (a.value != b.value || a.property != b.property || a.keys.size() != b.keys.size())
        return false;
    for (std::size_t i = 0; i < a.keys.size(); ++i)
        if (!eq(a.keys[i], b.keys[i]))
            return false;
    return true;
}

// Compares position by position, so reordering parameters, drivers or children counts as a change.
// Keep it below the overloads for its element types, or they will not be found.
template <class T>
bool eq(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!eq(a[i], b[i]))
            return false;
    return true;
}

// Recurses through the children, so a difference at any depth counts. Hiding or locking an element
// is a change like any other.
bool eq(const Element& a, const Element& b) {
    return a.name == b.name && eq(a.kind, b.kind) && eq(a.anchors.min, b.anchors.min) &&
           eq(a.anchors.max, b.anchors.max) && eq(a.position, b.position) && eq(a.size, b.size) &&
           eq(a.alignment, b.alignment) && eq(a.pivot, b.pivot) && eq(a.scale, b.scale) && a.layer == b.layer &&
           eq(a.colour, b.colour) && a.tint == b.tint && eq(a.opacity, b.opacity) && a.show_if == b.show_if &&
           a.hidden == b.hidden && a.locked == b.locked && eq(a.drivers, b.drivers) &&
           a.repeat.count == b.repeat.count && a.repeat.max == b.repeat.max && eq(a.repeat.step, b.repeat.step) &&
           eq(a.children, b.children);
}

}  // namespace

// Stops at the first difference; two equal scenes are walked in full.
bool same(const Scene& a, const Scene& b) {
    return eq(a.design, b.design) && a.scale == b.scale && eq(a.params, b.params) && eq(a.elements, b.elements);
}

}  // namespace zvk_studio::app
