/*
 * Turns host rows into readable labels and measures how far an object has moved under a new set of
 * adjustments. A label starts with the word for the object's kind and goes on with the best thing
 * known about it: a given name, its picture, its text or at last its id. The movement is a sum
 * over the object and its parents, since a parent's offset carries its children along.
 */
#include "zvk_studio/screens/labels.hpp"

#include <array>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_frontend/layouts/records.hpp"

namespace zvk_studio::screens {

namespace {

// Indexed by the object's kind number, so the order must match the kinds.
constexpr std::array<const char*, 12> kKindWords = {"Null",  "Menu",     "Sprite",    "Text", "Camera", "Model",
                                                     "Puppet", "Animated", "Particles", "Card", "Slider", "Page menu"};

constexpr std::size_t kLabelChars = 28;

// The characters of the text, cut at its NUL.
std::u32string characters(const zvk_vrell::text::Units& units) {
    std::u32string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u == 0) break;
        // A surrogate pair makes one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The second unit is skipped.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            out += 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            // Half a pair on its own cannot be written as UTF-8, so a replacement character stands
            // in.
            out += 0xFFFD;
        } else {
            out += u;
        }
    }
    return out;
}

}  // namespace

std::string kind_word(std::uint8_t kind) {
    return kind < kKindWords.size() ? kKindWords[kind] : fmt::format("{}", kind);
}

std::string label(const zvk_vrell::frontend::FrontEnd& host,
                  const std::unordered_map<std::uint32_t, std::string>& object_names,
                  const std::map<std::size_t, std::string>& pictures, std::size_t row) {
    if (row >= host.objects.size()) return {};
    const zvk_vrell::layer::Object& o = host.objects[row];
    const std::string k = kind_word(o.kind);
    // A given name wins over picture and text for any kind.
    if (const auto named = object_names.find(o.id); named != object_names.end()) return k + " " + named->second;
    namespace kind = zvk_vrell::layer;
    // A sprite whose row has no known picture falls through to the id at the end, as does a text
    // object without text.
    if (o.kind == kind::Kind::Sprite || o.kind == kind::Kind::AnimatedSprite)
        if (const auto shown = pictures.find(row); shown != pictures.end())
            return k + " " + zvk_frontend::layouts::layer_stem(shown->second);
    if (o.kind == kind::Kind::Text)
        if (const zvk_vrell::text::Units* units = host.text(row)) {
            const std::u32string all = characters(*units);
            std::string cut;
            // Cut by characters, not bytes; a line feed becomes a blank to keep the label on one
            // line.
            for (std::size_t i = 0; i < all.size() && i < kLabelChars; ++i) zvk_core::append_utf8(cut, all[i] == U'\n' ? U' ' : all[i]);
            return fmt::format("{} \"{}{}\"", k, cut, all.size() > kLabelChars ? "..." : "");
        }
    return fmt::format("{} {:08x}", k, o.id);
}

// Returns the offset to add to the drawn position, or nothing if the object or a parent is to be
// hidden now. With an offset of 12 against an applied 10, and a parent at 3 against 0, the shift
// is 5. A row outside the table gives zero.
std::optional<zvk_vrell::draw::F2> shift(const zvk_vrell::frontend::FrontEnd& host, const AdjustTable& applied,
                                          const AdjustTable& table, std::size_t row) {
    zvk_vrell::draw::F2 sum{0, 0};
    std::optional<std::size_t> at = row;
    // The step limit ends the walk even if the parents form a ring.
    for (std::size_t steps = 0; at && *at < host.objects.size() && steps < host.objects.size(); ++steps) {
        const zvk_vrell::layer::Object& o = host.objects[*at];
        const zvk_vrell::frontend::ObjectKey key{host.layer_key(o), o.id};
        const auto a = table.find(key);
        const auto b = applied.find(key);
        const bool was_hidden = b != applied.end() && b->second.hidden;
        // Only newly hidden objects count; one that was already hidden when applied goes on to the
        // sum.
        if (a != table.end() && a->second.hidden && !was_hidden) return std::nullopt;
        // An object missing from either table counts as offset 0 there, so taking an adjustment
        // away gives a shift back.
        for (std::size_t axis = 0; axis < 2; ++axis)
            sum[axis] += (a != table.end() ? a->second.offset[axis] : 0.0f) -
                         (b != applied.end() ? b->second.offset[axis] : 0.0f);
        at = o.parent;
    }
    return sum;
}

}  // namespace zvk_studio::screens
