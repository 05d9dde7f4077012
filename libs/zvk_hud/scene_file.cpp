// The scene file: object-notation text with the unwrap_variant_newtypes
// extension, read leniently (any field may be absent) and written with the
// fields that equal their defaults left out.

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_hud/scene.hpp"

namespace zvk_hud {

namespace {

// Reads a scene from object-notation text and writes it back. For reading, from_ron parses the
// text into a ron value tree and hands it to Reader, whose methods fill the scene's structs from
// the top down; a field that is absent leaves the struct's default in place. For writing, to_ron
// builds such a tree with the write functions and prints it below this extension line, which tells
// the parser that variants are in the unwrapped form. The writer leaves out some fields at their
// defaults, so both directions depend on the member initialisers of the model.
constexpr std::string_view extension_line = "#![enable(unwrap_variant_newtypes)]";

template <class T>
using Res = ron::Result<T>;
using ron::Value;

// The bare unexpected converts to a Res of whatever type the caller returns, so one helper serves
// them all.
tl::unexpected<ron::Error> fail(ron::Error e) { return tl::unexpected(std::move(e)); }

// ---- reading ----

class Reader {
public:
    // The flag comes from the parsed document and is passed to each as_enum call, since it decides
    // how a variant's payload is written.
    explicit Reader(bool unwrapped) : unwrapped_(unwrapped) {}

    // Writes straight into `out`, so a bad item leaves the ones before it changed. from_ron drops
    // the whole scene on an error, which keeps this out of sight.
    Res<void> floats(const Value& v, float* out, std::size_t n, std::string_view what) const {
        auto items = ron::as_tuple(v, n, what);
        if (!items) return fail(items.error());
        for (std::size_t k = 0; k < n; ++k) {
            auto f = ron::as_f32((**items)[k]);
            if (!f) return fail(f.error());
            out[k] = *f;
        }
        return {};
    }

    template <std::size_t N>
    Res<void> field(const ron::Record& rec, std::string_view name, std::array<float, N>& out) const {
        auto found = rec.find(name);
        if (!found) return fail(found.error());
        // The result of find is an expected that holds a pointer. An error is passed on above,
        // while a null pointer means the field is absent and `out` keeps what it had.
        if (!*found) return {};
        // The arrays read through this template have two or four floats, so two wordings are
        // enough. Another size would need its own.
        return floats(**found, out.data(), N, N == 2 ? "a pair of f32" : "four f32");
    }

    // An overload for booleans, because the template above takes arrays of floats.
    Res<void> field(const ron::Record& rec, std::string_view name, std::array<bool, 2>& out) const {
        auto found = rec.find(name);
        if (!found) return fail(found.error());
        if (!*found) return {};
        auto items = ron::as_tuple(**found, 2, "a pair of booleans");
        if (!items) return fail(items.error());
        for (std::size_t k = 0; k < 2; ++k) {
            auto b = ron::as_bool((**items)[k]);
            if (!b) return fail(b.error());
            out[k] = *b;
        }
        return {};
    }

    // A list field read item by item with `each`.
    template <class T, class Each>
    Res<void> list(const ron::Record& rec, std::string_view name, std::vector<T>& out, Each each) const {
        auto found = rec.find(name);
        if (!found) return fail(found.error());
        if (!*found) return {};
        auto items = ron::as_list(**found);
        if (!items) return fail(items.error());
        // Items go into a local list that replaces `out` as a whole. Default content is thus
        // replaced and not added to: `keys: []` gives a driver with no keys instead of the default
        // two. If an item fails, `out` stays as it was.
        std::vector<T> read;
        read.reserve((*items)->size());
        for (const Value& item : **items) {
            // Each item starts from its type's defaults, so fields missing from the text are
            // already filled.
            T t{};
            if (auto ok = each(item, t); !ok) return ok;
            read.push_back(std::move(t));
        }
        out = std::move(read);
        return {};
    }

    template <class E>
    Res<void> unit(const ron::Record& rec, std::string_view name, std::string_view enum_name,
                   std::initializer_list<std::string_view> variants, E& out) const {
        // Starts from the current value, so an absent field keeps its default. The names must be
        // listed in the order of the enum's declaration, because the index is cast back: "Right"
        // is index 1 and becomes Edge::Right.
        std::size_t index = static_cast<std::size_t>(out);
        if (auto ok = rec.get_variant(name, enum_name, variants, index); !ok) return ok;
        out = static_cast<E>(index);
        return {};
    }

    Res<void> value(const Value& v, zvk_hud::Value& out) const {
        // Handed to as_enum together with the value. The payload used below is a pointer, so this
        // object has to stay alive for as long as the payload is read.
        Value storage;
        auto var = ron::as_enum(v, "Value", {"Scalar", "Flag", "Colour", "Text"}, unwrapped_, storage);
        if (!var) return fail(var.error());
        // A bare name such as `Scalar` is refused, because all four variants carry a value.
        if (!var->payload) return fail(ron::error_at(v, "expected enum Value with a value"));
        const Value& p = *var->payload;
        switch (var->index) {
        case 0: {
            auto f = ron::as_f32(p);
            if (!f) return fail(f.error());
            out.data = zvk_hud::Value::Scalar{*f};
            return {};
        }
        case 1: {
            auto b = ron::as_bool(p);
            if (!b) return fail(b.error());
            out.data = zvk_hud::Value::Flag{*b};
            return {};
        }
        case 2: {
            // Read into a local first, so a bad component does not leave a half-read colour in
            // `out`.
            zvk_hud::Value::Colour c;
            if (auto ok = floats(p, c.value.data(), 4, "four f32"); !ok) return ok;
            out.data = c;
            return {};
        }
        // Stands for index 3, Text, the last of the four names given to as_enum.
        default: {
            auto s = ron::as_string(p);
            if (!s) return fail(s.error());
            out.data = zvk_hud::Value::Text{std::move(*s)};
            return {};
        }
        }
    }

    Res<void> hint(const Value& v, Hint& out) const {
        Value storage;
        auto var = ron::as_enum(v, "Hint", {"None", "Team", "TeamColour", "Texture"}, unwrapped_, storage);
        if (!var) return fail(var.error());
        // TeamColour is the one hint that needs a payload; the other three are refused if they
        // have one.
        if (var->index == 2) {
            if (!var->payload) return fail(ron::error_at(v, "expected enum Hint with a parameter name"));
            auto s = ron::as_string(*var->payload);
            if (!s) return fail(s.error());
            out.data = Hint::TeamColour{std::move(*s)};
            return {};
        }
        if (var->payload) return fail(ron::error_at(v, "expected enum Hint without a value"));
        if (var->index == 0) out.data = Hint::None{};
        if (var->index == 1) out.data = Hint::Team{};
        if (var->index == 3) out.data = Hint::Texture{};
        return {};
    }

    Res<void> param(const Value& v, Param& out) const {
        auto rec = ron::Record::open(v, "Param");
        if (!rec) return fail(rec.error());
        // Unlike the readers that use first_error, this one returns at the first field that fails
        // and does not read the rest.
        if (auto ok = rec->get("name", out.name); !ok) return ok;
        if (auto ok = optional(*rec, "value", [&](const Value& x) { return value(x, out.value); }); !ok) return ok;
        if (auto ok = field(*rec, "range", out.range); !ok) return ok;
        if (auto ok = optional(*rec, "hint", [&](const Value& x) { return hint(x, out.hint); }); !ok) return ok;
        return rec->get("note", out.note);
    }

    Res<void> anchors(const Value& v, Anchors& out) const {
        auto rec = ron::Record::open(v, "Anchors");
        if (!rec) return fail(rec.error());
        // An exception to the lenient reading: once `anchors` is given, both `min` and `max` must
        // be there. `anchors: (min: (0, 0))` is an error, while leaving out `anchors` altogether
        // is fine.
        for (std::string_view name : {"min", "max"}) {
            auto found = rec->require(name);
            if (!found) return fail(found.error());
        }
        if (auto ok = field(*rec, "min", out.min); !ok) return ok;
        return field(*rec, "max", out.max);
    }

    Res<void> image(const Value& v, Image& out) const {
        auto rec = ron::Record::open(v, "Image");
        if (!rec) return fail(rec.error());
        // The results in the braces are computed from left to right before first_error runs. A
        // failed field therefore does not stop the later ones, and `out` may be partly filled when
        // an error comes back.
        return ron::first_error({
            rec->get("texture", out.texture),
            field(*rec, "uv", out.uv),
            field(*rec, "flip", out.flip),
            rec->get("fill", out.fill),
            unit(*rec, "fill_from", "Edge", {"Left", "Right", "Top", "Bottom"}, out.fill_from),
            rec->get("crop", out.crop),
        });
    }

    Res<void> number(const Value& v, Number& out) const {
        auto rec = ron::Record::open(v, "Number");
        if (!rec) return fail(rec.error());
        return ron::first_error({
            rec->get("value", out.value),
            rec->get("digits", out.digits),
            rec->get("numerals", out.numerals),
            field(*rec, "glyph", out.glyph),
            rec->get("step", out.step),
            rec->get("justify", out.justify),
        });
    }

    Res<void> kind(const Value& v, Kind& out) const {
        Value storage;
        auto var = ron::as_enum(v, "Kind", {"Group", "Image", "Number"}, unwrapped_, storage);
        if (!var) return fail(var.error());
        // Group is written as a bare name and refuses a payload. The two other kinds need a
        // record.
        if (var->index == 0) {
            if (var->payload) return fail(ron::error_at(v, "expected enum Kind without a value for `Group`"));
            out = Group{};
            return {};
        }
        if (!var->payload) return fail(ron::error_at(v, "expected enum Kind with a record"));
        if (var->index == 1) {
            // The record is read into a fresh object and moved over after it has succeeded, so a
            // failure leaves `out` with its former kind.
            Image im;
            if (auto ok = image(*var->payload, im); !ok) return ok;
            out = std::move(im);
        } else {
            Number n;
            if (auto ok = number(*var->payload, n); !ok) return ok;
            out = std::move(n);
        }
        return {};
    }

    Res<void> driver(const Value& v, Driver& out) const {
        auto rec = ron::Record::open(v, "Driver");
        if (!rec) return fail(rec.error());
        // Starting from the defaults means that a driver without `keys` gets the line from (0, 0)
        // to (1, 0).
        out = Driver{};
        return ron::first_error({
            rec->get("value", out.value),
            unit(*rec, "property", "Property",
                 {"X", "Y", "Width", "Height", "AnchorX", "AnchorY", "Scale", "ScaleX", "ScaleY", "Opacity", "Fill"},
                 out.property),
            list(*rec, "keys", out.keys,
                 [&](const Value& item, Vec2& key) { return floats(item, key.data(), 2, "a pair of f32"); }),
        });
    }

    Res<void> repeat(const Value& v, Repeat& out) const {
        auto rec = ron::Record::open(v, "Repeat");
        if (!rec) return fail(rec.error());
        // A record without `count` leaves the count empty, and the element is then not repeated
        // whatever `max` and `step` say.
        return ron::first_error({rec->get("count", out.count), rec->get("max", out.max), field(*rec, "step", out.step)});
    }

    Res<void> element(const Value& v, Element& out) const {
        auto rec = ron::Record::open(v, "Element");
        if (!rec) return fail(rec.error());
        out = Element{};
        // Calls itself for the children through list, so the recursion is as deep as the elements
        // are nested in the text.
        return ron::first_error({
            rec->get("name", out.name),
            optional(*rec, "kind", [&](const Value& x) { return kind(x, out.kind); }),
            optional(*rec, "anchors", [&](const Value& x) { return anchors(x, out.anchors); }),
            field(*rec, "position", out.position),
            field(*rec, "size", out.size),
            field(*rec, "alignment", out.alignment),
            field(*rec, "pivot", out.pivot),
            field(*rec, "scale", out.scale),
            rec->get("layer", out.layer),
            field(*rec, "colour", out.colour),
            rec->get("tint", out.tint),
            rec->get("opacity", out.opacity),
            rec->get("show_if", out.show_if),
            rec->get("hidden", out.hidden),
            rec->get("locked", out.locked),
            list(*rec, "drivers", out.drivers, [&](const Value& item, Driver& d) { return driver(item, d); }),
            optional(*rec, "repeat", [&](const Value& x) { return repeat(x, out.repeat); }),
            list(*rec, "children", out.children, [&](const Value& item, Element& e) { return element(item, e); }),
        });
    }

    Res<void> scene(const Value& v, Scene& out) const {
        auto rec = ron::Record::open(v, "Scene");
        if (!rec) return fail(rec.error());
        // `params` and `elements` may be missing too: an empty record reads as a default scene,
        // 640 by 480 without elements.
        return ron::first_error({
            field(*rec, "design", out.design),
            unit(*rec, "scale", "ScaleRule",
                 {"ShortestSide", "LongestSide", "Width", "Height", "Fit", "Fill", "Stretch"}, out.scale),
            list(*rec, "params", out.params, [&](const Value& item, Param& p) { return param(item, p); }),
            list(*rec, "elements", out.elements, [&](const Value& item, Element& e) { return element(item, e); }),
        });
    }

private:
    // Whether the text enabled unwrap_variant_newtypes.
    bool unwrapped_;

    // The counterpart of `field` for nested values: `read` runs when the field is present, and
    // otherwise the target keeps its default and the result is a success.
    template <class Read>
    static Res<void> optional(const ron::Record& rec, std::string_view name, Read read) {
        auto found = rec.find(name);
        if (!found) return fail(found.error());
        if (!*found) return {};
        return read(**found);
    }
};

// ---- writing ----

Value f32(float f) { return Value::of_f32(f); }
template <std::size_t N>
Value floats(const std::array<float, N>& a) {
    // The tuple is left without a name. `variant` looks for exactly that when it gives the tuple a
    // variant's name.
    std::vector<Value> items;
    for (float f : a) items.push_back(f32(f));
    return Value::tuple(std::move(items));
}

// A variant with a value, in the extension form: `Scalar(0.35)`,
// `Colour(1.0, 1.0, 1.0, 1.0)`, `Image(texture: ...)`.
Value variant(std::string name, Value payload) {
    // Naming an unnamed tuple turns its items into the variant's own arguments: four floats under
    // "Colour" become Colour(1.0, 1.0, 1.0, 1.0) without a second pair of brackets. A tuple that
    // already has a name is wrapped at the end instead, as renaming it would lose that name.
    if (payload.kind == ron::Kind::Tuple && payload.text.empty()) {
        payload.text = std::move(name);
        return payload;
    }
    if (payload.kind == ron::Kind::Struct) {
        payload.text = std::move(name);
        return payload;
    }
    return Value::tuple({std::move(payload)}, std::move(name));
}

bool all_equal(std::span<const float> a, float x) {
    for (float f : a)
        if (!(f == x)) return false;
    return true;
}

// Inside this unnamed namespace the bare name Value means ron::Value, so the scene's own type has
// to be spelled zvk_hud::Value.
Value write_value(const zvk_hud::Value& v) {
    // The visitor has one overload for each alternative and no catch-all, so a variant added to
    // the model does not compile until it is given a written form here.
    struct V {
        Value operator()(const zvk_hud::Value::Scalar& s) const { return Value::tuple({f32(s.value)}, "Scalar"); }
        Value operator()(const zvk_hud::Value::Flag& f) const { return Value::tuple({Value::of_bool(f.value)}, "Flag"); }
        // Goes through `variant` because floats already returns a tuple, which needs a name and no
        // further wrapping. The other three wrap a single value directly.
        Value operator()(const zvk_hud::Value::Colour& c) const { return variant("Colour", floats(c.value)); }
        Value operator()(const zvk_hud::Value::Text& t) const { return Value::tuple({Value::of_string(t.value)}, "Text"); }
    };
    return std::visit(V{}, v.data);
}

Value write_hint(const Hint& h) {
    struct V {
        // Hints without a value are written as bare names, the form that Reader::hint insists on.
        Value operator()(const Hint::None&) const { return Value::of_ident("None"); }
        Value operator()(const Hint::Team&) const { return Value::of_ident("Team"); }
        Value operator()(const Hint::TeamColour& t) const {
            return Value::tuple({Value::of_string(t.param)}, "TeamColour");
        }
        Value operator()(const Hint::Texture&) const { return Value::of_ident("Texture"); }
    };
    return std::visit(V{}, h.data);
}

Value write_param(const Param& p) {
    std::vector<ron::Field> f;
    f.emplace_back("name", Value::of_string(p.name));
    f.emplace_back("value", write_value(p.value));
    f.emplace_back("range", floats(p.range));
    // Name, value and range are written even at their defaults. The hint and the note appear when
    // they are set, and their absence reads back as no hint and an empty note.
    if (!std::holds_alternative<Hint::None>(p.hint.data)) f.emplace_back("hint", write_hint(p.hint));
    if (!p.note.empty()) f.emplace_back("note", Value::of_string(p.note));
    return Value::record({}, std::move(f));
}

// These three tables are indexed by the enum's number, so their order must match the enums and the
// name lists in Reader. Edge::Top is 2 and gives "Top"; an enumerator put in the middle must be
// added at the same place in all of them.
constexpr std::string_view edge_names[] = {"Left", "Right", "Top", "Bottom"};
// Property::Opacity is number 9 and finds "Opacity" as the tenth entry.
constexpr std::string_view property_names[] = {"X",     "Y",      "Width",  "Height",  "AnchorX", "AnchorY",
                                               "Scale", "ScaleX", "ScaleY", "Opacity", "Fill"};
constexpr std::string_view scale_names[] = {"ShortestSide", "LongestSide", "Width", "Height",
                                            "Fit",          "Fill",        "Stretch"};

// Makes an identifier and not a string value, the same form as the bare names of the hints.
Value ident(std::string_view name) { return Value::of_ident(std::string(name)); }

Value write_kind(const Kind& k) {
    struct V {
        Value operator()(const Group&) const { return Value::of_ident("Group"); }
        Value operator()(const Image& im) const {
            std::vector<ron::Field> f;
            f.emplace_back("texture", Value::of_string(im.texture));
            f.emplace_back("uv", floats(im.uv));
            // Written when at least one axis is flipped, and then as the full pair, because the
            // reader expects exactly two booleans.
            if (im.flip[0] || im.flip[1])
                f.emplace_back("flip", Value::tuple({Value::of_bool(im.flip[0]), Value::of_bool(im.flip[1])}));
            f.emplace_back("fill", f32(im.fill));
            // Left is the default and is left out; an absent field makes the reader keep it.
            if (im.fill_from != Edge::Left)
                f.emplace_back("fill_from", ident(edge_names[static_cast<std::size_t>(im.fill_from)]));
            f.emplace_back("crop", Value::of_bool(im.crop));
            // The record carries the kind's name itself, giving `Image(texture: ...)` with no
            // inner brackets, which is the unwrapped form that the extension line announces.
            return Value::record("Image", std::move(f));
        }
        Value operator()(const Number& n) const {
            std::vector<ron::Field> f;
            f.emplace_back("value", Value::of_string(n.value));
            f.emplace_back("digits", Value::of_uint(n.digits));
            f.emplace_back("numerals", Value::of_string(n.numerals));
            f.emplace_back("glyph", floats(n.glyph));
            f.emplace_back("step", f32(n.step));
            f.emplace_back("justify", f32(n.justify));
            return Value::record("Number", std::move(f));
        }
    };
    return std::visit(V{}, k);
}

Value write_driver(const Driver& d) {
    std::vector<Value> keys;
    // Keys keep the order they have in the driver, even when they are not sorted by input. An
    // empty list is written as well, since leaving it out would bring back the two default keys.
    for (const Vec2& k : d.keys) keys.push_back(floats(k));
    std::vector<ron::Field> f;
    f.emplace_back("value", Value::of_string(d.value));
    f.emplace_back("property", ident(property_names[static_cast<std::size_t>(d.property)]));
    f.emplace_back("keys", Value::list(std::move(keys)));
    return Value::record({}, std::move(f));
}

Value write_element(const Element& e) {
    std::vector<ron::Field> f;
    f.emplace_back("name", Value::of_string(e.name));
    f.emplace_back("kind", write_kind(e.kind));
    // Both corners are written even at 0, because the reader requires the pair.
    f.emplace_back("anchors", Value::record({}, {{"min", floats(e.anchors.min)}, {"max", floats(e.anchors.max)}}));
    f.emplace_back("position", floats(e.position));
    f.emplace_back("size", floats(e.size));
    // The numbers in these comparisons repeat the member initialisers of Element: 0 for alignment,
    // 0.5 for pivot, 1 for scale and colour. If an initialiser changes and its number here does
    // not, a field that was left out reads back with a different value.
    if (!all_equal(e.alignment, 0)) f.emplace_back("alignment", floats(e.alignment));
    if (!all_equal(e.pivot, 0.5f)) f.emplace_back("pivot", floats(e.pivot));
    if (!all_equal(e.scale, 1)) f.emplace_back("scale", floats(e.scale));
    f.emplace_back("layer", Value::of_uint(e.layer));
    if (!all_equal(e.colour, 1)) f.emplace_back("colour", floats(e.colour));
    if (!e.tint.empty()) f.emplace_back("tint", Value::of_string(e.tint));
    // Written this way a NaN opacity is kept in the text, as it is not equal to 1.
    if (!(e.opacity == 1)) f.emplace_back("opacity", f32(e.opacity));
    if (!e.show_if.empty()) f.emplace_back("show_if", Value::of_string(e.show_if));
    // The flags are written just when true, since false is what an absent field reads as.
    if (e.hidden) f.emplace_back("hidden", Value::of_bool(true));
    if (e.locked) f.emplace_back("locked", Value::of_bool(true));
    if (!e.drivers.empty()) {
        std::vector<Value> drivers;
        for (const Driver& d : e.drivers) drivers.push_back(write_driver(d));
        f.emplace_back("drivers", Value::list(std::move(drivers)));
    }
    // Compares the whole record, so a step or limit is saved even while the count is empty and
    // nothing is repeated yet.
    if (!(e.repeat == Repeat{})) {
        f.emplace_back("repeat", Value::record({}, {{"count", Value::of_string(e.repeat.count)},
                                                    {"max", Value::of_uint(e.repeat.max)},
                                                    {"step", floats(e.repeat.step)}}));
    }
    if (!e.children.empty()) {
        std::vector<Value> children;
        // Recursive, so children appear in list order inside their parent, each with its own
        // omitted defaults.
        for (const Element& c : e.children) children.push_back(write_element(c));
        f.emplace_back("children", Value::list(std::move(children)));
    }
    return Value::record({}, std::move(f));
}

}  // namespace

// The edge must be one of the four enumerators, as the index is not checked. The view points at
// static text and stays valid.
std::string_view edge_name(Edge edge) { return edge_names[static_cast<std::size_t>(edge)]; }

tl::expected<Scene, std::string> Scene::from_ron(std::string_view text) {
    auto doc = ron::parse(text);
    // The parser's error object is turned into its message text here, and the reader's error is
    // treated the same way below.
    if (!doc) return tl::unexpected(doc.error().text());
    Scene scene;
    // A text without the extension line is read too, with the flag off, so its variants are
    // expected in the ordinary form.
    Reader reader(doc->extensions.unwrap_variant_newtypes);
    // On failure the partly filled local scene is dropped, and the caller gets the message alone.
    if (auto ok = reader.scene(doc->value, scene); !ok) return tl::unexpected(ok.error().text());
    return scene;
}

tl::expected<std::string, std::string> Scene::to_ron() const {
    // Outside the unnamed namespace the bare name Value could mean either the scene's type or
    // ron's, so ron::Value is spelled out from here on.
    std::vector<ron::Value> params_v;
    for (const Param& p : params) params_v.push_back(write_param(p));
    std::vector<ron::Value> elements_v;
    for (const Element& e : elements) elements_v.push_back(write_element(e));
    std::vector<ron::Field> f;
    // These four fields are written even at their defaults, so an empty scene still shows its
    // design size, scale rule and two empty lists.
    f.emplace_back("design", floats(design));
    f.emplace_back("scale", ident(scale_names[static_cast<std::size_t>(scale)]));
    f.emplace_back("params", ron::Value::list(std::move(params_v)));
    f.emplace_back("elements", ron::Value::list(std::move(elements_v)));
    auto text = ron::write_pretty(ron::Value::record({}, std::move(f)));
    // An error of the printer is passed on as text, and nothing of the scene is returned in that
    // case.
    if (!text) return tl::unexpected(text.error().text());
    // The extension line has to come first: from_ron takes the flag from it, and without it the
    // unwrapped variants written above would be read in the other form.
    return fmt::format("{}\n{}\n", extension_line, *text);
}

}  // namespace zvk_hud
