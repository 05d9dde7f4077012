// The object-notation form of a look: the look file the studio writes and
// the game reads.
#include <cmath>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "zvk_core/parse_float.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_render/remaster/fields.hpp"
#include "zvk_render/remaster/settings.hpp"

namespace zvk_render::remaster {

namespace {

using detail::Field;
using detail::FieldKind;

constexpr std::string_view look_comment =
    "// The stadium's remastered look (zvk-game looks); what is not named keeps its default.\n";

// Shortest digits that read back to the same f32, never an exponent, with
// ".0" on whole numbers.
void append_number(std::string& out, float f) {
    // These words return before the ".0" step below, which would otherwise turn "inf" into
    // "inf.0".
    if (std::isnan(f)) {
        out += "NaN";
        return;
    }
    if (std::isinf(f)) {
        out += f < 0 ? "-inf" : "inf";
        return;
    }
    const std::string digits = zvk_core::display(f);
    out += digits;
    if (digits.find('.') == std::string::npos) out += ".0";
}

// The one spelling of a field, through the member pointer its kind selects. record_text both
// prints this text and compares it with the default's, so what is judged is what a reader would
// get back.
std::string value_text(const Settings& s, const Field& f) {
    std::string out;
    switch (f.kind) {
    case FieldKind::Number:
        append_number(out, s.*(f.number));
        break;
    case FieldKind::Colour: {
        const Colour& c = s.*(f.colour);
        out += '(';
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0) out += ',';
            append_number(out, c[i]);
        }
        out += ')';
        break;
    }
    case FieldKind::Count:
        out += fmt::format("{}", s.*(f.count));
        break;
    }
    return out;
}

// The numbers of a written value: runs of digits, "-", ".", "e" and "E";
// a run that does not read is no number.
std::vector<double> numbers_in(std::string_view text) {
    std::vector<double> out;
    const auto in_run = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E'; };
    std::size_t i = 0;
    while (i < text.size()) {
        if (!in_run(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && in_run(text[i]))
            ++i;
        // "(1.0,0.9,1.0)" gives three numbers. "NaN" and "inf" hold no run at all, and "-inf" only
        // a lone "-", so they give none and same_value falls back to comparing text.
        if (const std::optional<double> d = zvk_core::parse_f64(text.substr(start, i - start))) out.push_back(*d);
    }
    return out;
}

std::string record_text(const Settings& s, bool only_changed) {
    // Built once, at the first call, and only read afterwards.
    static const Settings defaults;
    std::string out = "(\n";
    for (const Field& f : detail::fields) {
        const std::string value = value_text(s, f);
        // A dropped line is restored by read_record, which starts from the defaults. A colour is
        // kept or dropped as a whole: one changed part writes all three.
        if (only_changed && same_value(value_text(defaults, f), value)) continue;
        out += fmt::format("    {}: {},\n", f.name, value);
    }
    out += ")\n";
    return out;
}

// A missing name is success and leaves the caller's default in place; a failure part way leaves it
// untouched too, since the parts gather in a local first.
ron::Result<void> read_colour(const ron::Record& rec, std::string_view name, Colour& out) {
    auto found = rec.find(name);
    if (!found) return tl::unexpected(found.error());
    if (!*found) return {};
    // A tuple only: the reader's tuples would also take a list.
    if ((**found).kind == ron::Kind::List)
        return tl::unexpected(ron::error_at(**found, "expected a colour of three numbers, found a list"));
    auto items = ron::as_tuple(**found, 3, "a colour of three numbers");
    if (!items) return tl::unexpected(items.error());
    Colour c{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto f = ron::as_f32((**items)[i]);
        if (!f) return tl::unexpected(f.error());
        c[i] = *f;
    }
    out = c;
    return {};
}

// Walks the field table rather than the record, so a name the table lacks is passed over without
// an error. The first field that fails ends the read, and no half-filled look gets out.
ron::Result<Settings> read_record(std::string_view text) {
    auto doc = ron::parse(text);
    if (!doc) return tl::unexpected(doc.error());
    auto rec = ron::Record::open(doc->value, "Settings");
    if (!rec) return tl::unexpected(rec.error());
    Settings s;
    for (const Field& f : detail::fields) {
        ron::Result<void> ok;
        switch (f.kind) {
        case FieldKind::Number:
            ok = rec->get(f.name, s.*(f.number));
            break;
        case FieldKind::Colour:
            ok = read_colour(*rec, f.name, s.*(f.colour));
            break;
        case FieldKind::Count:
            ok = rec->get(f.name, s.*(f.count));
            break;
        }
        if (!ok) return tl::unexpected(ok.error());
    }
    return s;
}

}  // namespace

// Values within a small tolerance of the default's written value are not
// worth a line: a slider left near its default keeps the file short.
bool same_value(std::string_view default_written, std::string_view written) {
    const std::vector<double> a = numbers_in(default_written);
    const std::vector<double> b = numbers_in(written);
    // With no numbers, or a different count of them, only equal text is the same: "(NaN,0.4,0.5)"
    // has two numbers against a default's three, so it is written.
    if (a.empty() || a.size() != b.size()) return written == default_written;
    // The tolerance is absolute up to 1 and relative above it: a default of 0 allows 0.00001, one
    // of 320 allows 0.0032. The negated test makes a NaN difference count as a change.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= 0.00001 * std::max(1.0, std::fabs(a[i])))) return false;
    return true;
}

std::string Settings::to_text() const { return record_text(*this, false); }

// Not exact, unlike to_text: a value within the tolerance is left out and reads back as the
// default.
std::string Settings::to_look_file() const { return std::string(look_comment) + record_text(*this, true); }

zvk_core::Result<Settings, std::string> Settings::from_text(std::string_view text) {
    auto s = read_record(text);
    if (!s) return zvk_core::fail(s.error().text());
    return *s;
}

}  // namespace zvk_render::remaster
