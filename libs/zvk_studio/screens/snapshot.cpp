// Field by field as the layout records' own equality, floats as numbers
// but two NaNs the same. A field added to the records must be added here.

#include "zvk_studio/screens/snapshot.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_studio::screens {

namespace {

using namespace zvk_frontend::layouts;

// A NaN never equals itself under ==, so the isnan pair is what makes NaN match NaN; NaN against 1
// still differs, and 0 and -0 count as the same.
bool eq(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool eq(std::pair<float, float> a, std::pair<float, float> b) { return eq(a.first, b.first) && eq(a.second, b.second); }
// `at` counts only for Kind::At, so two edges of another kind are equal whatever `at` they carry.
// Testing a.kind alone is enough because the kinds have already been found equal.
bool eq(const Edge& a, const Edge& b) { return a.kind == b.kind && (a.kind != Edge::Kind::At || eq(a.at, b.at)); }

bool eq(const AddLayout& a, const AddLayout& b) {
    return a.name == b.name && a.image == b.image && eq(a.pos, b.pos) && a.size == b.size && a.parent == b.parent &&
           a.order == b.order && a.animate == b.animate;
}

bool eq(const zvk_frontend::crops::Crop& a, const zvk_frontend::crops::Crop& b) {
    return a.texture == b.texture && a.outside == b.outside &&
           std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                      [](const auto& p, const auto& q) { return eq(p.x, q.x) && eq(p.y, q.y); });
}

template <class T, class Eq>
bool all(const std::vector<T>& a, const std::vector<T>& b, Eq e) {
    // The four-iterator std::equal also fails on different lengths, so a list that only begins
    // like the other is not equal. Order counts too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), e);
}

}  // namespace

bool same(const ObjectLayout& a, const ObjectLayout& b) {
    return a.id == b.id && a.note == b.note && eq(a.offset, b.offset) && a.hidden == b.hidden && eq(a.scale, b.scale) &&
           a.text == b.text && a.image == b.image && eq(a.pin_x, b.pin_x) && eq(a.pin_y, b.pin_y);
}

bool same(const LayerLayout& a, const LayerLayout& b) {
    return a.layer == b.layer && a.hash == b.hash &&
           all(a.objects, b.objects, [](const ObjectLayout& x, const ObjectLayout& y) { return same(x, y); }) &&
           all(a.adds, b.adds, [](const AddLayout& x, const AddLayout& y) { return eq(x, y); });
}

bool same(const Snapshot& a, const Snapshot& b) {
    // std::map iterates by ascending key, so walking both in step pairs equal hashes. Tables with
    // hashes {1, 3} and {1, 2, 3} part at the second entry, 3 against 2.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first && same(x.second, y.second); });
}

bool same(const zvk_frontend::crops::CropMap& a, const zvk_frontend::crops::CropMap& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first && eq(x.second, y.second); });
}

Snapshot tidied(const Snapshot& table) {
    Snapshot out;
    for (const auto& [hash, layer] : table) {
        LayerLayout copy = layer;
        copy.tidy();
        // Emptiness is tested after tidy(), which may have dropped the last object. Only the copy
        // is changed and moved, so `table` stays as it was.
        if (!copy.objects.empty() || !copy.adds.empty()) out.emplace(hash, std::move(copy));
    }
    return out;
}

}  // namespace zvk_studio::screens
