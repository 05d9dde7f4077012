/*
 * Arranges items in rows, grids and indented sections on top of ImGui. Rows and grids push an
 * entry onto the context's row stack, run the caller's function and pop the entry. `before_item`,
 * called ahead of an item, reads the innermost entry and decides whether the item stays on the
 * line, starts a new one or moves to the next cell. With an empty stack ImGui's normal vertical
 * flow applies.
 */
#include "gui/layout.hpp"

#include <algorithm>

#include <imgui.h>

#include "gui/context.hpp"

namespace gui {
namespace {

void row(Context& context, Context::Row::Kind kind, const std::function<void()>& items) {
    // A row inside a row or a grid cell is one item of it.
    before_item(context, 0);
    // Pushed only after `before_item`, which has to place this row by the rules of the one around
    // it.
    context.rows().push_back({kind, true});
    // The group makes the whole row one item to ImGui, so a following `SameLine` continues beside
    // all of it.
    ImGui::BeginGroup();
    if (items) items();
    ImGui::EndGroup();
    context.rows().pop_back();
}

}  // namespace

void horizontal(Context& context, const std::function<void()>& items) {
    row(context, Context::Row::Kind::Horizontal, items);
}

void horizontal_wrapped(Context& context, const std::function<void()>& items) {
    row(context, Context::Row::Kind::Wrapping, items);
}

void grid(Context& context, const Grid& g, const std::function<void()>& cells) {
    const int columns = std::clamp(g.columns, 1, 64);
    // Padding applies on both sides of a cell, so half on each adds up to the spacing: 8 becomes 4
    // and 4.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(g.spacing.x / 2, g.spacing.y / 2));
    const ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit | (g.striped ? ImGuiTableFlags_RowBg : 0);
    before_item(context, 0);
    // ImGui returns false when the table is not visible; the cells are then not run and `EndTable`
    // must not be called, while the style is popped either way.
    if (ImGui::BeginTable(g.id.c_str(), columns, flags)) {
        context.rows().push_back({Context::Row::Kind::Grid, true});
        ImGui::TableNextRow();
        if (cells) cells();
        context.rows().pop_back();
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

void end_row(Context& context) {
    // Does nothing unless the grid is the innermost entry, so a call from a row inside a cell is
    // ignored.
    if (context.rows().empty() || context.rows().back().kind != Context::Row::Kind::Grid) return;
    ImGui::TableNextRow();
}

void indent(Context&, float points, const std::function<void()>& items) {
    ImGui::Indent(points);
    if (items) items();
    ImGui::Unindent(points);
}

bool collapsing(Context&, const std::string& title, const std::string& id, bool open_at_first,
                const std::function<void()>& body) {
    // ImGui builds the id only from what follows `###`, so with an id of its own a section stays
    // open when its title changes.
    const std::string label = title + "###" + (id.empty() ? title : id);
    const bool open = ImGui::CollapsingHeader(label.c_str(), open_at_first ? ImGuiTreeNodeFlags_DefaultOpen : 0);
    if (open && body) {
        ImGui::Indent();
        body();
        ImGui::Unindent();
    }
    return open;
}

bool tree(Context&, const std::string& id, bool open_at_first, const std::function<void()>& header,
          const std::function<void()>& body) {
    const std::string label = "##" + id;
    // The node has no visible text; the overlap flag lets widgets that `header` draws on its line
    // take the mouse.
    const bool open = ImGui::TreeNodeEx(label.c_str(), ImGuiTreeNodeFlags_AllowItemOverlap |
                                                           (open_at_first ? ImGuiTreeNodeFlags_DefaultOpen : 0));
    if (header) {
        ImGui::SameLine();
        header();
    }
    if (open) {
        if (body) body();
        // ImGui opens a tree level only when the node is open, so the pop belongs inside this
        // branch.
        ImGui::TreePop();
    }
    return open;
}

void IdScope::push(std::string_view part) {
    // Passing both ends spares the view from needing a terminator.
    ImGui::PushID(part.data(), part.data() + part.size());
    ++pushed_;
}

void IdScope::push(std::uint64_t part) {
    // ImGui's own integer ids are 32-bit: the bytes of the whole value.
    const char* bytes = reinterpret_cast<const char*>(&part);
    // Cut to 32 bits, 1 and 4294967297 would share an id.
    ImGui::PushID(bytes, bytes + sizeof part);
    ++pushed_;
}

IdScope::~IdScope() {
    for (int i = 0; i < pushed_; ++i) ImGui::PopID();
}

void with_own_rows(Context& context, const std::function<void()>& content) {
    if (!content) return;
    std::vector<Context::Row> outer;
    // With the stack empty, `before_item` leaves the content's items alone, even when this is
    // called inside a row.
    outer.swap(context.rows());
    // Put back also when the content throws.
    struct Restore {
        Context& context;
        std::vector<Context::Row>& outer;
        ~Restore() { context.rows().swap(outer); }
    } restore{context, outer};
    content();
}

void before_item(Context& context, float width) {
    if (context.rows().empty()) return;
    Context::Row& r = context.rows().back();
    // The first item has nothing before it to share a line with. A grid is excepted, as even its
    // first item must enter a column.
    if (r.first && r.kind != Context::Row::Kind::Grid) {
        r.first = false;
        return;
    }
    if (r.kind == Context::Row::Kind::Grid) {
        // After the last column ImGui goes on to the next row by itself.
        ImGui::TableNextColumn();
        return;
    }
    if (r.kind == Context::Row::Kind::Wrapping) {
        const float next = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
        // If the last item ends at 180 with a spacing of 8, an item 30 wide would reach 218 and
        // wraps at a right edge of 200. A nested row passes a width of 0 and stays, since 188
        // still fits.
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        // ImGui starts a new line by itself.
        if (next + width > right) return;
    }
    ImGui::SameLine();
}

}  // namespace gui
