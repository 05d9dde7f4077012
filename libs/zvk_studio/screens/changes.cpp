/*
 * Draws the list of layout changes and the buttons that save or revert them. The rows are built
 * anew on each call from the session's `current` table, so an edit shows on the next frame without
 * being applied first. Each row is worded by `summary` or from an added picture's name, and
 * clicking one sets the session's selection. Revert works on the same table before the rows are
 * gathered.
 */
#include "zvk_studio/screens/changes.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "gui/widgets.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::screens {

namespace layouts = zvk_frontend::layouts;

namespace {

// Counted in code points, not bytes, so accented letters are never cut in half.
constexpr std::size_t kTextChars = 18;

// One decimal with an explicit plus: 12 gives "+12.0" and -3.5 gives "-3.5". NaN gets no sign.
std::string signed_tenths(float v) {
    const std::string text = zvk_core::fixed(v, 1);
    return std::isnan(v) || text.starts_with('-') ? text : "+" + text;
}

// The first characters of a text, line feeds as blanks.
std::string text_start(std::string_view text) {
    // The count runs on past the limit so that the end can tell a cut text from one that just
    // fits: 28 characters keep 18 and gain "...", while exactly 18 stay whole.
    std::string cut;
    std::size_t count = 0, pos = 0;
    while (pos < text.size()) {
        // `decode_utf8` moves `pos` on, which is what ends this loop.
        const char32_t c = zvk_core::decode_utf8(text, pos);
        if (count++ < kTextChars) zvk_core::append_utf8(cut, c == U'\n' ? U' ' : c);
    }
    return fmt::format("\"{}{}\"", cut, count > kTextChars ? "..." : "");
}

// `start` and `end` are the words for the two edges of the axis, `way` the one for its direction:
// a fraction of 0.25 on the y axis reads "anchored 0.25 down".
std::string pin_text(const layouts::Edge& e, const char* start, const char* end, const char* way) {
    switch (e.kind) {
    case layouts::Edge::Kind::Start: return start;
    case layouts::Edge::Kind::End: return end;
    case layouts::Edge::Kind::At: return fmt::format("anchored {} {}", zvk_core::display(e.at), way);
    case layouts::Edge::Kind::Stretch: return fmt::format("stretched {}", way);
    case layouts::Edge::Kind::None: break;
    }
    return {};
}

// Layers whose objects are all back to no change get no heading, since an entry can stay in the
// table after its edit is undone by hand.
bool listed(const layouts::LayerLayout& layer) {
    return !layer.adds.empty() ||
           std::any_of(layer.objects.begin(), layer.objects.end(), [](const auto& o) { return !o.is_empty(); });
}

}  // namespace

// The parts come in a fixed order, and a value left at its default (no offset, scale 1, no pin)
// adds nothing. An object without changes gives an empty string.
std::string summary(const layouts::ObjectLayout& o) {
    std::vector<std::string> parts;
    if (o.hidden) parts.emplace_back("hidden");
    // Either coordinate is enough to print both, so an offset of 0, 0.04 reads "moved +0.0, +0.0".
    if (o.offset.first != 0 || o.offset.second != 0)
        parts.push_back(fmt::format("moved {}, {}", signed_tenths(o.offset.first), signed_tenths(o.offset.second)));
    if (o.text) parts.push_back(text_start(*o.text));
    if (o.image) parts.push_back("picture " + layouts::layer_stem(*o.image));
    if (o.scale != 1) parts.push_back("x" + zvk_core::display(o.scale));
    if (o.pin_x.kind != layouts::Edge::Kind::None) parts.push_back(pin_text(o.pin_x, "left", "right", "across"));
    if (o.pin_y.kind != layouts::Edge::Kind::None) parts.push_back(pin_text(o.pin_y, "top", "bottom", "down"));
    std::string joined;
    for (const std::string& p : parts) joined += (joined.empty() ? "" : ", ") + p;
    return joined;
}

void changes(gui::Context& context, Screens& screens) {
    if (!screens.session) return;
    Session& s = *screens.session;
    zvk_style::heading(context, "Changes", 20);

    // Read once before either button, so both show the same state in this frame.
    const bool unsaved = s.dirty();
    if (gui::button(context, "Save    Ctrl+S", {.enabled = unsaved}).clicked) screens.status = s.save();
    if (gui::button(context, "Revert", {.enabled = unsaved, .hover_text = "Back to the files as saved"}).clicked) {
        // Table and crops go back together, then `apply` lays them over the running front end.
        // `base` is left alone, so the next commit records the revert as an undo step.
        s.current = s.saved;
        s.crops = s.layouts.crops;
        s.apply();
    }

    const std::string place =
        screens.pack ? fmt::format("Saved to {} (one file per layer, the crops, the PNGs in images/): what the packs "
                                   "under it do not have already. The game reads them again when they change.",
                                   screens.pack->string())
                     : fmt::format("{}; without one the screens are the original's.", kNoPackLine);
    gui::label(context, place, {.style = gui::LabelStyle::Weak});

    // These pointers lead into `s.current`, so they are taken after Revert may have replaced it,
    // and nothing below changes the table.
    std::vector<const layouts::LayerLayout*> layers;
    for (const auto& [hash, layer] : s.current)
        if (listed(layer)) layers.push_back(&layer);
    // Layers with equal names keep the table's order.
    std::stable_sort(layers.begin(), layers.end(), [](const auto* a, const auto* b) { return a->layer < b->layer; });

    // The selection changes only after the loop, so all rows of this frame are drawn against the
    // same one.
    std::optional<Selection> picked;
    for (const layouts::LayerLayout* layer : layers) {
        gui::label(context, layer->layer, {.style = gui::LabelStyle::Strong});
        for (const layouts::AddLayout& add : layer->adds) {
            const Selection key{layer->hash, add.id()};
            // The part after ## is not in the visible label; it holds layer hash and id, which
            // tell apart rows that read the same.
            const std::string text = fmt::format("  + {} ({})##add {:08x} {:08x}", add.name,
                                                 layouts::layer_stem(add.image), key.first, key.second);
            if (gui::selectable_label(context, s.selection == key, text).clicked) picked = key;
        }
        for (const layouts::ObjectLayout& object : layer->objects) {
            if (object.is_empty()) continue;
            const Selection key{layer->hash, object.id};
            // An object without a note is shown by its id in eight hex digits.
            const std::string note = object.note.empty() ? fmt::format("{:08x}", object.id) : object.note;
            const std::string text =
                fmt::format("  {}: {}##change {:08x} {:08x}", note, summary(object), key.first, key.second);
            if (gui::selectable_label(context, s.selection == key, text).clicked) picked = key;
        }
    }
    if (picked) s.selection = picked;
}

}  // namespace zvk_studio::screens
