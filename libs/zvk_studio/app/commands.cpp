// The HUD editor's element commands. Each acts on the selection; one given
// a selection that names no element changes nothing.

#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/canvas/edits.hpp"
#include "zvk_studio/app/swap_sides.hpp"

namespace zvk_studio::app {

using zvk_hud::Element;
using zvk_hud::Path;

namespace {

bool is_group(const Element& element) { return std::holds_alternative<zvk_hud::Group>(element.kind); }

}  // namespace

// With a group selected the element becomes its last child; with another element selected it goes
// right after that one; otherwise it ends the top-level list. The selection follows the new
// element in each case.
void Editor::add(Element element) {
    Element* at = selection ? scene.get(*selection) : nullptr;
    if (at && is_group(*at)) {
        at->children.push_back(std::move(element));
        selection->push_back(at->children.size() - 1);
    } else if (at) {
        auto& list = *scene.siblings_mut(*selection);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(selection->back() + 1), std::move(element));
        ++selection->back();
    } else {
        scene.elements.push_back(std::move(element));
        selection = Path{scene.elements.size() - 1};
    }
}

void Editor::remove() {
    // The selection is cleared even when its path names nothing, so no stale path is left behind.
    auto taken = std::exchange(selection, std::nullopt);
    if (!taken || !scene.get(*taken))
        return;
    auto& list = *scene.siblings_mut(*taken);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(taken->back()));
}

// Moves the element to the end of the group directly above it. For example, {2, 3} goes into a
// group at {2, 2} that has four children and becomes {2, 2, 4}.
void Editor::indent() {
    if (!selection)
        return;
    const Path p = *selection;
    const std::size_t i = p.back();
    auto* list = scene.get(p) ? scene.siblings_mut(p) : nullptr;
    if (i == 0 || !list || !is_group((*list)[i - 1])) {
        status = "Only a group just above takes an element in";
        return;
    }
    Element moved = std::move((*list)[i]);
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    // Taken after the erase, which removes a later entry and so leaves the group at i - 1.
    auto& group = (*list)[i - 1];
    group.children.push_back(std::move(moved));
    Path to(p.begin(), p.end() - 1);
    to.push_back(i - 1);
    to.push_back(group.children.size() - 1);
    selection = std::move(to);
}

// Moves the element out of its group to the place just after it: {2, 1} becomes {3}. A path of one
// index is already at the top level and stays.
void Editor::outdent() {
    if (!selection || selection->size() < 2 || !scene.get(*selection))
        return;
    const Path p = *selection;
    const Path group_path(p.begin(), p.end() - 1);
    auto& children = scene.get(group_path)->children;
    Element moved = std::move(children[p.back()]);
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(p.back()));
    const std::size_t g = group_path.back();
    auto& list = *scene.siblings_mut(group_path);
    // This insert may move the group in memory, so the children reference must not be used after
    // it.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(g + 1), std::move(moved));
    Path to(p.begin(), p.end() - 2);
    to.push_back(g + 1);
    selection = std::move(to);
}

void Editor::reorder(int delta) {
    if (!selection || !scene.get(*selection))
        return;
    auto& list = *scene.siblings_mut(*selection);
    const auto i = static_cast<std::ptrdiff_t>(selection->back());
    // The element trades places with the one delta away; those between stay put. A target outside
    // the list changes nothing.
    const std::ptrdiff_t j = i + delta;
    if (j < 0 || j >= static_cast<std::ptrdiff_t>(list.size()))
        return;
    std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
    selection->back() = static_cast<std::size_t>(j);
}

void Editor::duplicate(bool mirrored) {
    const Element* e = selection ? scene.get(*selection) : nullptr;
    if (!e)
        return;
    // A full copy, children included, made before the insert below, which can leave e dangling.
    Element c = *e;
    if (!mirrored) {
        c.name = fmt::format("{} copy", e->name);
    } else {
        // Mirrors the anchors about the parent's middle: a span of 0 to 0.25 becomes 0.75 to 1.
        // Minimum and maximum trade roles so that the minimum stays the smaller.
        c.anchors.min[0] = 1 - e->anchors.max[0];
        c.anchors.max[0] = 1 - e->anchors.min[0];
        if (e->anchors.min[0] != e->anchors.max[0]) {
            // Stretched: position and size are the left and right insets.
            c.position[0] = e->size[0];
            c.size[0] = e->position[0];
        } else {
            // For an unstretched element, alignment 0 with position 10 becomes alignment 1 with
            // position -10: the same distance from the opposite side.
            c.alignment[0] = 1 - e->alignment[0];
            c.position[0] = -e->position[0];
        }
        c.scale[0] = -e->scale[0];
        swap_sides(c);
        c.name = fmt::format("{} (mirrored)", e->name);
    }
    auto& list = *scene.siblings_mut(*selection);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(selection->back() + 1), std::move(c));
    ++selection->back();
}

void Editor::nudge(float dx, float dy) {
    Element* e = selection ? scene.get(*selection) : nullptr;
    if (!e || e->locked)
        return;
    // The design size stands in for the parent when the frame holds no placement for the selected
    // path.
    zvk_hud::Vec2 parent = scene.design;
    for (const auto& placed : frame.placed) {
        if (placed.path == *selection) {
            parent = placed.parent_size;
            break;
        }
    }
    const zvk_hud::Rect box = e->local_box(parent);
    // Both corners shift by the same amount, so the box keeps its size; it is then converted back
    // to the element's position and size against the same parent.
    canvas::box_to_position_and_size(*e, {box[0] + dx, box[1] + dy, box[2] + dx, box[3] + dy}, parent);
}

}  // namespace zvk_studio::app
