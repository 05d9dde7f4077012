/*
 * Turns override text into changes on a Settings and compares two of them, both by walking one
 * table of fields that pairs each name with a kind and a member pointer. Text flows from apply,
 * which cuts it at commas, to apply_item, which cuts at `=`, finds the field and parses the value
 * by its kind. Each value is checked in full before it is stored, so a failing item leaves the
 * record as it was. The view is handled by hand beside the table in both paths, and any other new
 * setting needs a table entry to be read or compared.
 */
#include "zvk_render/remaster/settings.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_core/parse_float.hpp"
#include "zvk_formats/text_scan.hpp"
#include "zvk_render/remaster/fields.hpp"

namespace zvk_render::remaster {

namespace {

using detail::Field;
using detail::FieldKind;
using Error = zvk_core::Result<void, std::string>;

// Used on items, names, values and colour parts alike, which is why `gamma = 1 / 2 / 3` reads the
// same as `gamma=1/2/3`.
std::string_view trimmed(std::string_view text) {
    return zvk_formats::text_scan::trim(text, zvk_formats::text_scan::regex_space);
}

// The number reader's reasons are those of the float parser the override
// text was first read with.
zvk_core::Result<float, std::string> read_f32(std::string_view text) {
    // Empty text gets its own message; it arises from `fog=` and from the middle of `1//2`.
    if (text.empty()) return zvk_core::fail(std::string("cannot parse float from empty string"));
    const std::optional<float> f = zvk_core::parse_f32(text);
    if (!f) return zvk_core::fail(std::string("invalid float literal"));
    return *f;
}

// Short names are rewritten before the search, so long and short forms reach the same field. The
// match is exact, case included, and an unknown name gives null.
const Field* field_named(std::string_view name) {
    // The override text's own short names.
    if (name == "ao") name = "ao_strength";
    else if (name == "fog") name = "fog_density";
    else if (name == "fog_color") name = "fog_colour";
    for (const Field& f : detail::fields)
        if (f.name == name) return &f;
    return nullptr;
}

Error apply_item(Settings& s, std::string_view item) {
    const std::size_t eq = item.find('=');
    // Only the first `=` splits the item; a later one stays in the value and makes the number fail
    // to parse.
    if (eq == std::string_view::npos) return zvk_core::fail(fmt::format("{}: no `=`", item));
    const std::string_view name = trimmed(item.substr(0, eq));
    const std::string_view value = trimmed(item.substr(eq + 1));
    // Parse errors quote the whole item, while the finite check quotes only the name as it was
    // typed, so `fog=inf` reports `fog` and not `fog_density`.
    const auto bad_number = [&](const std::string& reason) { return zvk_core::fail(fmt::format("{}: {}", item, reason)); };
    // NaN or infinity would reach the GPU as they stand.
    const auto not_finite = [&] { return zvk_core::fail(fmt::format("{}: not a finite number", name)); };

    if (name == "view") {
        if (value == "picture") s.view = View::Picture;
        else if (value == "ao") s.view = View::Ao;
        else if (value == "share") s.view = View::Share;
        else return zvk_core::fail(fmt::format("{}: the views are picture, ao and share", value));
        return {};
    }
    const Field* field = field_named(name);
    if (!field) return zvk_core::fail(fmt::format("{}: no such setting", name));

    switch (field->kind) {
    case FieldKind::Number: {
        auto f = read_f32(value);
        if (!f) return bad_number(f.error());
        if (!std::isfinite(*f)) return not_finite();
        s.*(field->number) = *f;
        return {};
    }
    case FieldKind::Count: {
        auto f = read_f32(value);
        if (!f) return bad_number(f.error());
        if (!std::isfinite(*f)) return not_finite();
        // Clamping comes before the cast, so the fraction is dropped from a value already in
        // range: 7.9 gives 7, -5 gives 1 and 1e30 gives 64. NaN must be refused earlier, because a
        // clamp lets it through.
        s.*(field->count) = zvk_core::saturating_cast<std::uint32_t>(std::clamp(*f, 1.0f, 64.0f));
        return {};
    }
    case FieldKind::Colour: {
        // Parts are gathered first and the colour is stored only once all have parsed and their
        // number is known, so `1/x/2` changes no channel.
        std::vector<float> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = value.find('/', start);
            const std::string_view part =
                trimmed(value.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
            auto f = read_f32(part);
            if (!f) return bad_number(f.error());
            if (!std::isfinite(*f)) return not_finite();
            parts.push_back(*f);
            // The last part is read before the loop ends, so a trailing slash leaves an empty part
            // and an error.
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
        // A single number is spread over all three channels as a grey.
        if (parts.size() == 1) s.*(field->colour) = Colour{parts[0], parts[0], parts[0]};
        else if (parts.size() == 3) s.*(field->colour) = Colour{parts[0], parts[1], parts[2]};
        else return zvk_core::fail(fmt::format("{}: a colour is r/g/b", item));
        return {};
    }
    }
    return {};
}

}  // namespace

zvk_core::Result<void, std::string> Settings::apply(std::string_view text) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            trimmed(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // Blank items are skipped, so empty text, doubled commas and a trailing comma all succeed.
        if (!item.empty())
            if (auto ok = apply_item(*this, item); !ok) return ok;
        if (comma == std::string_view::npos) return {};
        start = comma + 1;
    }
}

// Goes through the table instead of naming members, so a field without an entry would not be
// compared. The first difference ends the walk.
bool Settings::operator==(const Settings& other) const {
    for (const Field& f : detail::fields) {
        switch (f.kind) {
        case FieldKind::Number:
            if (!(this->*(f.number) == other.*(f.number))) return false;
            break;
        case FieldKind::Colour:
            for (std::size_t i = 0; i < 3; ++i)
                if (!((this->*(f.colour))[i] == (other.*(f.colour))[i])) return false;
            break;
        case FieldKind::Count:
            if (this->*(f.count) != other.*(f.count)) return false;
            break;
        }
    }
    return view == other.view;
}

}  // namespace zvk_render::remaster
