// The layout file's text form over the object-notation reader and writer.

#include <cmath>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/layouts/records.hpp"

namespace zvk_frontend::layouts {
namespace {

using ron::Field;
using ron::Value;

// Indexed with Edge::Kind in edge_value. get_edge casts a position in its own list of the same
// names back to Edge::Kind, so both lists and the enum must keep one order: `At` is 3 in all of
// them.
constexpr std::string_view kEdgeNames[] = {"None", "Start", "End", "At", "Stretch"};

Value float_pair(std::pair<float, float> p) { return Value::tuple({Value::of_f32(p.first), Value::of_f32(p.second)}); }

// `At` is the one kind with a number, written as At(12.5). The others become a bare word such as
// Start.
Value edge_value(const Edge& e) {
    if (e.kind == Edge::Kind::At) return Value::tuple({Value::of_f32(e.at)}, "At");
    return Value::of_ident(std::string(kEdgeNames[static_cast<std::size_t>(e.kind)]));
}

// Writes the id and, beyond that, the fields that differ from the values tested here. get_float,
// get_float_pair and get_edge leave a member as it was when its field is absent, so each test has
// to agree with the value ObjectLayout starts with. Changing a default on one side alone would
// alter layouts on their way through the text.
Value object_value(const ObjectLayout& o) {
    std::vector<Field> f;
    f.emplace_back("id", Value::of_uint(o.id));
    if (!o.note.empty()) f.emplace_back("note", Value::of_string(o.note));
    // The pair is written whole once either half is nonzero: an offset of (0, 5) keeps its 0.
    if (o.offset.first != 0 || o.offset.second != 0) f.emplace_back("offset", float_pair(o.offset));
    if (o.hidden) f.emplace_back("hidden", Value::of_bool(true));
    // The neutral scale is 1, so a scale of 0 is written out.
    if (o.scale != 1.0f) f.emplace_back("scale", Value::of_f32(o.scale));
    // Presence is tested here, not content: a text set to an empty string is still written,
    // whereas an empty note is dropped.
    if (o.text) f.emplace_back("text", Value::some(Value::of_string(*o.text)));
    if (o.image) f.emplace_back("image", Value::some(Value::of_string(*o.image)));
    if (o.pin_x.kind != Edge::Kind::None) f.emplace_back("pin_x", edge_value(o.pin_x));
    if (o.pin_y.kind != Edge::Kind::None) f.emplace_back("pin_y", edge_value(o.pin_y));
    return Value::record({}, std::move(f));
}

// Name and image are written even when empty. The other fields follow the rule of object_value and
// are left out at zero.
Value add_value(const AddLayout& a) {
    std::vector<Field> f;
    f.emplace_back("name", Value::of_string(a.name));
    f.emplace_back("image", Value::of_string(a.image));
    if (a.pos.first != 0 || a.pos.second != 0) f.emplace_back("pos", float_pair(a.pos));
    if (a.size.first != 0 || a.size.second != 0)
        f.emplace_back("size", Value::tuple({Value::of_uint(a.size.first), Value::of_uint(a.size.second)}));
    if (a.parent != 0) f.emplace_back("parent", Value::of_uint(a.parent));
    if (a.order != 0) f.emplace_back("order", Value::of_uint(a.order));
    if (a.animate != 0) f.emplace_back("animate", Value::of_uint(a.animate));
    return Value::record({}, std::move(f));
}

template <class T>
using R = ron::Result<T>;

// Positions and sizes reach the drawing, so a NaN or an infinity is refused.
R<float> finite(const Value& v) {
    auto f = ron::as_f32(v);
    if (!f) return tl::unexpected(f.error());
    // Tested after the conversion, so an infinity that came out of as_f32 itself would be refused
    // too.
    if (!std::isfinite(*f)) return tl::unexpected(ron::error_at(v, "expected a finite number"));
    return *f;
}

// The result of find has two layers: an error is passed on, while a null pointer means the field
// is absent, which is a success that leaves `out` alone. `out` is written only once the number has
// passed.
R<void> get_float(const ron::Record& rec, std::string_view name, float& out) {
    auto v = rec.find(name);
    if (!v) return tl::unexpected(v.error());
    if (!*v) return {};
    auto f = finite(**v);
    if (!f) return tl::unexpected(f.error());
    out = *f;
    return {};
}

// Both halves are checked before `out` is touched, so a bad second number doesn't leave half a
// pair behind.
R<void> get_float_pair(const ron::Record& rec, std::string_view name, std::pair<float, float>& out) {
    auto v = rec.find(name);
    if (!v) return tl::unexpected(v.error());
    if (!*v) return {};
    auto items = ron::as_tuple(**v, 2, "a pair of numbers");
    if (!items) return tl::unexpected(items.error());
    auto x = finite((**items)[0]);
    if (!x) return tl::unexpected(x.error());
    auto y = finite((**items)[1]);
    if (!y) return tl::unexpected(y.error());
    out = {*x, *y};
    return {};
}

// Sizes are whole numbers and go through as_u16, so `finite` isn't needed here.
R<void> get_size(const ron::Record& rec, std::pair<std::uint16_t, std::uint16_t>& out) {
    auto v = rec.find("size");
    if (!v) return tl::unexpected(v.error());
    if (!*v) return {};
    auto items = ron::as_tuple(**v, 2, "a pair of u16");
    if (!items) return tl::unexpected(items.error());
    auto w = ron::as_u16((**items)[0]);
    if (!w) return tl::unexpected(w.error());
    auto h = ron::as_u16((**items)[1]);
    if (!h) return tl::unexpected(h.error());
    out = {*w, *h};
    return {};
}

R<void> get_edge(const ron::Record& rec, std::string_view name, Edge& out) {
    auto v = rec.find(name);
    if (!v) return tl::unexpected(v.error());
    if (!*v) return {};
    // The reader takes a bare `None` for the empty option.
    if ((*v)->kind == ron::Kind::Option && (*v)->items.empty()) {
        // A written None sets the edge, unlike an absent field, which keeps what the caller had.
        out = Edge::none();
        return {};
    }
    Value storage;
    auto variant = ron::as_enum(**v, "Edge", {"None", "Start", "End", "At", "Stretch"}, false, storage);
    if (!variant) return tl::unexpected(variant.error());
    const auto kind = static_cast<Edge::Kind>(variant->index);
    // Compares two yes-or-no answers: `At` without a number and `Start` with one are both refused.
    // Past this point the payload is non-null whenever the kind is `At`, which the dereference
    // below relies on.
    if ((kind == Edge::Kind::At) != (variant->payload != nullptr))
        return tl::unexpected(ron::error_at(**v, kind == Edge::Kind::At ? "variant `At` needs a number"
                                                                        : "this variant of Edge carries no value"));
    // `at` stays 0 for the kinds without a number. `out` is already changed if the number below is
    // refused; read_object then drops the whole object.
    out = Edge{kind, 0};
    if (kind == Edge::Kind::At) {
        auto f = finite(*variant->payload);
        if (!f) return tl::unexpected(f.error());
        out.at = *f;
    }
    return {};
}

R<ObjectLayout> read_object(const Value& v) {
    auto rec = ron::Record::open(v, "ObjectLayout");
    if (!rec) return tl::unexpected(rec.error());
    ObjectLayout o;
    // The braces fix the evaluation order from left to right, and all the getters run before
    // first_error sees their results. A failed field therefore doesn't stop later ones from
    // filling `o`, which is discarded on an error.
    auto ok = ron::first_error({rec->get("id", o.id), rec->get("note", o.note), get_float_pair(*rec, "offset", o.offset),
                                rec->get("hidden", o.hidden), get_float(*rec, "scale", o.scale),
                                rec->get("text", o.text), rec->get("image", o.image),
                                get_edge(*rec, "pin_x", o.pin_x), get_edge(*rec, "pin_y", o.pin_y)});
    if (!ok) return tl::unexpected(ok.error());
    return o;
}

R<AddLayout> read_add(const Value& v) {
    auto rec = ron::Record::open(v, "AddLayout");
    if (!rec) return tl::unexpected(rec.error());
    AddLayout a;
    auto ok = ron::first_error({rec->get("name", a.name), rec->get("image", a.image), get_float_pair(*rec, "pos", a.pos),
                                get_size(*rec, a.size), rec->get("parent", a.parent), rec->get("order", a.order),
                                rec->get("animate", a.animate)});
    if (!ok) return tl::unexpected(ok.error());
    return a;
}

// `read` turns one item into an R<T>. Items are appended in file order and the first bad one ends
// the read; those already in `out` go away with the layer that read_layer abandons.
template <class T, class F>
R<void> get_list(const ron::Record& rec, std::string_view name, std::vector<T>& out, F read) {
    auto v = rec.find(name);
    if (!v) return tl::unexpected(v.error());
    if (!*v) return {};
    auto items = ron::as_list(**v);
    if (!items) return tl::unexpected(items.error());
    for (const Value& item : **items) {
        auto one = read(item);
        if (!one) return tl::unexpected(one.error());
        out.push_back(std::move(*one));
    }
    return {};
}

R<LayerLayout> read_layer(const Value& v) {
    auto rec = ron::Record::open(v, "LayerLayout");
    if (!rec) return tl::unexpected(rec.error());
    LayerLayout l;
    auto ok = ron::first_error({rec->get("layer", l.layer), rec->get("hash", l.hash),
                                get_list(*rec, "objects", l.objects, read_object),
                                get_list(*rec, "adds", l.adds, read_add)});
    if (!ok) return tl::unexpected(ok.error());
    return l;
}

}  // namespace

std::string LayerLayout::to_ron() const {
    std::vector<Field> f;
    f.emplace_back("layer", Value::of_string(layer));
    f.emplace_back("hash", Value::of_uint(hash));
    std::vector<Value> objs;
    objs.reserve(objects.size());
    for (const ObjectLayout& o : objects) objs.push_back(object_value(o));
    // Written even when empty, unlike `adds` below.
    f.emplace_back("objects", Value::list(std::move(objs)));
    if (!adds.empty()) {
        std::vector<Value> list;
        for (const AddLayout& a : adds) list.push_back(add_value(a));
        f.emplace_back("adds", Value::list(std::move(list)));
    }
    // Four levels at most: the writer's depth limit is never reached.
    auto text = ron::write_pretty(Value::record({}, std::move(f)));
    // If the writer fails, the result is a lone newline, not an error.
    return (text ? *text : std::string()) + "\n";
}

// Parsing and reading fail separately, and either error is flattened to its text, so callers don't
// need the reader's error type.
tl::expected<LayerLayout, std::string> LayerLayout::from_ron(std::string_view text) {
    auto doc = ron::parse(text);
    if (!doc) return tl::unexpected(doc.error().text());
    auto layout = read_layer(doc->value);
    if (!layout) return tl::unexpected(layout.error().text());
    // Zero counts as "not given" and is filled in from the layer's name. A nonzero hash is kept as
    // written, without comparing it with the name.
    if (layout->hash == 0) layout->hash = zvk_formats::flow::name_hash(layout->layer);
    return std::move(*layout);
}

}  // namespace zvk_frontend::layouts
