/*
 * Builds the nodes of the value tree, compares them and names them for messages. A factory sets
 * the kind and the members that kind uses, and leaves the rest, including the 0:0 position, at
 * their defaults. Comparison and description switch on the kind and read those same members, so a
 * new kind needs a case in both. Comparison descends into children through the vectors' own
 * equality.
 */
#include "ron/value.hpp"

#include <cmath>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"

namespace ron {

Value Value::of_bool(bool b) {
    Value v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
}

Value Value::of_int(std::int64_t i) {
    Value v;
    v.kind = Kind::Integer;
    // INT64_MIN becomes a minus sign with magnitude 9223372036854775808, which i64 cannot hold as
    // a positive number.
    v.negative = i < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN defined.
    v.magnitude = v.negative ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
    return v;
}

Value Value::of_uint(std::uint64_t u) {
    Value v;
    v.kind = Kind::Integer;
    v.magnitude = u;
    return v;
}

Value Value::of_f64(double d) {
    Value v;
    v.kind = Kind::Float;
    v.number = d;
    return v;
}

Value Value::of_f32(float f) {
    // Widening to double is exact, so the writer can narrow back to the same f32. 0.1f is held as
    // 0.10000000149011612, and `single` is what gets it printed as 0.1.
    Value v = of_f64(f);
    v.single = true;
    return v;
}

Value Value::of_char(char32_t c) {
    Value v;
    v.kind = Kind::Char;
    v.character = c;
    return v;
}

Value Value::of_string(std::string s) {
    Value v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}

Value Value::of_ident(std::string name) {
    Value v;
    v.kind = Kind::Ident;
    v.text = std::move(name);
    return v;
}

Value Value::none() {
    Value v;
    // An empty `items` is what marks `None`; `some` adds one item.
    v.kind = Kind::Option;
    return v;
}

Value Value::some(Value inner) {
    Value v;
    v.kind = Kind::Option;
    v.items.push_back(std::move(inner));
    return v;
}

Value Value::list(std::vector<Value> items) {
    Value v;
    v.kind = Kind::List;
    v.items = std::move(items);
    return v;
}

Value Value::map(std::vector<MapEntry> entries) {
    Value v;
    v.kind = Kind::Map;
    v.entries = std::move(entries);
    return v;
}

Value Value::tuple(std::vector<Value> items, std::string name) {
    Value v;
    v.kind = Kind::Tuple;
    v.items = std::move(items);
    v.text = std::move(name);
    return v;
}

Value Value::record(std::string name, std::vector<Field> fields) {
    Value v;
    v.kind = Kind::Struct;
    v.text = std::move(name);
    v.fields = std::move(fields);
    return v;
}

bool operator==(const Value& a, const Value& b) {
    // Integer 1 therefore differs from float 1.0, and the bare name `Group` from the empty tuple
    // `Group()`.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case Kind::Bool: return a.boolean == b.boolean;
    // A zero magnitude ignores the sign, so -0 equals 0.
    case Kind::Integer: return a.magnitude == b.magnitude && (a.negative == b.negative || a.magnitude == 0);
    case Kind::Float:
        // NaN compares unequal even to itself, so it is settled before the ordinary comparison.
        if (std::isnan(a.number) || std::isnan(b.number)) return std::isnan(a.number) && std::isnan(b.number);
        return a.number == b.number && std::signbit(a.number) == std::signbit(b.number);
    case Kind::Char: return a.character == b.character;
    case Kind::String:
    case Kind::Ident: return a.text == b.text;
    case Kind::Option:
    case Kind::List: return a.items == b.items;
    // Order matters: `{1: 2, 3: 4}` differs from `{3: 4, 1: 2}`. Record fields behave the same
    // way.
    case Kind::Map: return a.entries == b.entries;
    case Kind::Tuple: return a.text == b.text && a.items == b.items;
    case Kind::Struct: return a.text == b.text && a.fields == b.fields;
    }
    return false;
}

bool operator==(const Field& a, const Field& b) { return a.name == b.name && a.value == b.value; }

bool operator==(const MapEntry& a, const MapEntry& b) { return a.key == b.key && a.value == b.value; }

std::string describe(const Value& v) {
    switch (v.kind) {
    case Kind::Bool: return fmt::format("boolean `{}`", v.boolean);
    case Kind::Integer: return fmt::format("integer `{}{}`", v.negative ? "-" : "", v.magnitude);
    case Kind::Float: return fmt::format("floating point `{}`", zvk_core::debug(v.number));
    case Kind::Char: return "a character";
    case Kind::String: return fmt::format("string {}", zvk_core::debug_str(v.text));
    case Kind::Ident: return fmt::format("identifier `{}`", v.text);
    case Kind::Option: return v.items.empty() ? "`None`" : "`Some(..)`";
    case Kind::List: return "a list";
    case Kind::Map: return "a map";
    case Kind::Tuple:
        // Without items the tuple is shown in full, as `()` or `Group()`, since there is nothing
        // to leave out.
        if (v.items.empty()) return v.text.empty() ? "`()`" : fmt::format("`{}()`", v.text);
        return v.text.empty() ? "a tuple" : fmt::format("tuple `{}`", v.text);
    case Kind::Struct: return v.text.empty() ? "a record" : fmt::format("record `{}`", v.text);
    }
    return "a value";
}

}  // namespace ron
