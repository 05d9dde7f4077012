/*
 * Turns a parsed value tree into typed C++ values and reports a mismatch at the position of the
 * value concerned. Scalar readers check kind and range. The `get` overloads of a record look a
 * field up by name, pass it to the matching reader and leave the caller's variable alone if the
 * field is absent, whereas `require` makes absence an error. Lists, tuples, maps and option
 * contents come back as pointers into the tree, which must outlive them. An enum payload may point
 * into storage supplied by the caller instead.
 */
#include "ron/read.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "zvk_core/parse_float.hpp"

namespace ron {

namespace {

// Returns the bare unexpected value rather than a `Result`, so readers with different result types
// can all return it directly.
tl::unexpected<Error> wrong(const Value& v, std::string_view what) {
    return tl::unexpected(error_at(v, fmt::format("expected {}, found {}", what, describe(v))));
}

// An integer within [min, max], given as sign and magnitude.
Result<std::int64_t> signed_in(const Value& v, std::string_view what, std::int64_t min, std::int64_t max) {
    if (v.kind != Kind::Integer) return wrong(v, what);
    if (v.negative) {
        // Negating in unsigned arithmetic gives the largest allowed magnitude without signed
        // overflow, even for the lowest int64. For INT32_MIN it yields 2147483648, one more than
        // the positive limit. This needs `min` to be zero or below.
        const std::uint64_t limit = 0 - static_cast<std::uint64_t>(min);
        if (v.magnitude > limit) return wrong(v, what);
        // The subtraction wraps and the cast brings the sign back: magnitude 5 becomes 2^64 - 5,
        // which reads as -5.
        return static_cast<std::int64_t>(0 - v.magnitude);
    }
    if (v.magnitude > static_cast<std::uint64_t>(max)) return wrong(v, what);
    return static_cast<std::int64_t>(v.magnitude);
}

Result<std::uint64_t> unsigned_in(const Value& v, std::string_view what, std::uint64_t max) {
    // A minus sign is tolerated on zero alone, so `-0` reads as 0 and `-1` is refused.
    if (v.kind != Kind::Integer || (v.negative && v.magnitude != 0) || v.magnitude > max) return wrong(v, what);
    return v.magnitude;
}

// The index of a variant's name (`v.text`) among `variants`.
Result<std::size_t> variant_index(const Value& v, std::string_view what,
                                  std::initializer_list<std::string_view> variants) {
    // The result is a position in the caller's list, so reordering that list changes what an index
    // means. The names passed on the way are collected for the error message.
    std::size_t index = 0;
    std::string names;
    for (std::string_view name : variants) {
        if (name == v.text) return index;
        names += fmt::format("{}`{}`", index == 0 ? "" : ", ", name);
        ++index;
    }
    return tl::unexpected(
        error_at(v, fmt::format("unknown variant `{}` of {}, expected one of {}", v.text, what, names)));
}

// Shared body of the `get` overloads. An absent field counts as success and leaves `out` as it
// was, so callers put their default there beforehand. `out` is assigned only after the read has
// succeeded, so a failure keeps the old value too.
template <class T, class Read>
Result<void> get_field(const Record& rec, std::string_view field, T& out, Read read) {
    auto found = rec.find(field);
    if (!found) return tl::unexpected(found.error());
    // The outer result says whether the lookup itself failed, as on a duplicate; the null pointer
    // inside it says the field is absent.
    if (!*found) return {};
    auto value = read(**found);
    if (!value) return tl::unexpected(value.error());
    out = std::move(*value);
    return {};
}

}  // namespace

Error error_at(const Value& v, std::string message) { return Error{v.pos, std::move(message)}; }

// The steps are already evaluated when this is called, so later reads have run even if an earlier
// one failed. Only the first error in list order is returned.
Result<void> first_error(std::initializer_list<Result<void>> steps) {
    for (const auto& step : steps)
        if (!step) return step;
    return {};
}

Result<bool> as_bool(const Value& v) {
    if (v.kind != Kind::Bool) return wrong(v, "a boolean");
    return v.boolean;
}

// The range check comes before the narrowing cast, so 256 is an error and does not wrap to 0. The
// other narrow integer readers work the same way.
Result<std::uint8_t> as_u8(const Value& v) {
    return unsigned_in(v, "u8", UINT8_MAX).map([](std::uint64_t u) { return static_cast<std::uint8_t>(u); });
}

Result<std::uint16_t> as_u16(const Value& v) {
    return unsigned_in(v, "u16", UINT16_MAX).map([](std::uint64_t u) { return static_cast<std::uint16_t>(u); });
}

Result<std::uint32_t> as_u32(const Value& v) {
    return unsigned_in(v, "u32", UINT32_MAX).map([](std::uint64_t u) { return static_cast<std::uint32_t>(u); });
}

Result<std::uint64_t> as_u64(const Value& v) { return unsigned_in(v, "u64", UINT64_MAX); }

Result<std::int32_t> as_i32(const Value& v) {
    return signed_in(v, "i32", INT32_MIN, INT32_MAX).map([](std::int64_t i) { return static_cast<std::int32_t>(i); });
}

Result<std::int64_t> as_i64(const Value& v) { return signed_in(v, "i64", INT64_MIN, INT64_MAX); }

Result<float> as_f32(const Value& v) {
    if (v.kind == Kind::Integer) {
        // Integers are accepted where a float is wanted. Beyond 2^24 not every integer has an f32,
        // so 16777217 becomes 16777216.
        const auto f = static_cast<float>(v.magnitude);
        return v.negative ? -f : f;
    }
    if (v.kind != Kind::Float) return wrong(v, "f32");
    // Reading the token straight into f32 rounds once. Going through the stored double would round
    // twice and could land on a neighbouring f32.
    if (!v.text.empty()) return zvk_core::parse_f32(v.text).value_or(0.0f);
    // Rounded as IEEE rounds, without a cast out of f32's range: from half
    // an f32 step above the largest f32 on, the result is infinite.
    constexpr float largest = std::numeric_limits<float>::max();
    const double magnitude = std::fabs(v.number);
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // This bound is the midpoint between the largest f32, 0x1.fffffep127, and 2^128. The tie goes
    // to infinity, because the largest f32 has an odd last bit and ties round to even.
    if (magnitude >= 0x1.ffffffp127) return v.number > 0 ? infinity : -infinity;
    if (magnitude > largest) return v.number > 0 ? largest : -largest;
    // NaN also arrives here, since every comparison above is false for it, and it stays NaN
    // through the cast.
    return static_cast<float>(v.number);
}

Result<double> as_f64(const Value& v) {
    if (v.kind == Kind::Integer) {
        // Exact up to 2^53; larger magnitudes may round, as 9007199254740993 does to
        // 9007199254740992.
        const auto d = static_cast<double>(v.magnitude);
        return v.negative ? -d : d;
    }
    if (v.kind != Kind::Float) return wrong(v, "f64");
    return v.number;
}

Result<std::string> as_string(const Value& v) {
    if (v.kind != Kind::String) return wrong(v, "a string");
    return v.text;
}

Result<char32_t> as_char(const Value& v) {
    if (v.kind != Kind::Char) return wrong(v, "a character");
    return v.character;
}

// Takes bare names only. A variant written with a payload is refused here and needs `as_enum`.
Result<std::size_t> as_variant(const Value& v, std::string_view enum_name,
                               std::initializer_list<std::string_view> variants) {
    const std::string what = fmt::format("enum {}", enum_name);
    if (v.kind != Kind::Ident) return wrong(v, what);
    return variant_index(v, what, variants);
}

Result<const Value*> as_option(const Value& v, bool implicit_some) {
    // Success with a null pointer means `None`. This test comes before the implicit one, so a
    // written `None` or `Some(5)` keeps its meaning with `implicit_some` on, while a plain `5`
    // then stands for its own content.
    if (v.kind == Kind::Option) return v.items.empty() ? nullptr : &v.items[0];
    if (implicit_some) return &v;
    return wrong(v, "an option");
}

Result<const std::vector<Value>*> as_list(const Value& v, std::string_view what) {
    if (v.kind != Kind::List) return wrong(v, what);
    return &v.items;
}

Result<const std::vector<Value>*> as_tuple(const Value& v, std::size_t size, std::string_view what) {
    // Lists pass as tuples, so `[1, 2]` and `(1, 2)` read alike, but a named tuple such as
    // `Colour(1.0, 0.5)` is refused.
    if ((v.kind != Kind::Tuple || !v.text.empty()) && v.kind != Kind::List) return wrong(v, what);
    if (v.items.size() != size)
        return tl::unexpected(error_at(v, fmt::format("expected {}, found {} items", what, v.items.size())));
    return &v.items;
}

Result<const std::vector<MapEntry>*> as_map(const Value& v, std::string_view what) {
    if (v.kind != Kind::Map) return wrong(v, what);
    return &v.entries;
}

// With `unwrapped`, a payload of several items or of named fields may stand directly in the
// variant's parentheses. Such a payload is rebuilt in `storage`, so `storage` must live as long as
// the returned variant and must not be reused for another call before then.
Result<Variant> as_enum(const Value& v, std::string_view enum_name, std::initializer_list<std::string_view> variants,
                        bool unwrapped, Value& storage) {
    const std::string what = fmt::format("enum {}", enum_name);
    const Value* payload = nullptr;
    if (v.kind == Kind::Ident) {
        payload = nullptr;
    } else if (v.kind == Kind::Tuple && !v.text.empty() && v.items.size() == 1) {
        // Tested before the unwrapped forms, so `Scalar(0.35)` gives 0.35 itself and not a tuple
        // of one item, whatever the flag says.
        payload = &v.items[0];
    } else if (v.kind == Kind::Tuple && !v.text.empty() && unwrapped) {
        storage = Value::tuple(v.items);
        // The rebuilt value takes the variant's position, so errors found inside the payload's
        // reader still point into the source text.
        storage.pos = v.pos;
        payload = &storage;
    } else if (v.kind == Kind::Struct && !v.text.empty() && unwrapped) {
        // `Image(texture: "a.png")` turns into the nameless record `(texture: "a.png")`, which
        // `Record::open` accepts under whatever struct name it is given.
        storage = Value::record({}, v.fields);
        storage.pos = v.pos;
        payload = &storage;
    } else {
        return wrong(v, what);
    }
    // The name is checked after the shape, so `storage` may already be overwritten when an unknown
    // variant is reported.
    auto index = variant_index(v, what, variants);
    if (!index) return tl::unexpected(index.error());
    return Variant{*index, payload};
}

Result<Record> Record::open(const Value& v, std::string_view name) {
    const std::string what = fmt::format("struct {}", name);
    // `()` parses as a tuple without items, yet it is also how a struct with no fields is written,
    // so it opens as an empty record.
    const bool empty_tuple = v.kind == Kind::Tuple && v.items.empty();
    if (v.kind != Kind::Struct && !empty_tuple) return wrong(v, what);
    // The name may be left out, but one that is written must match.
    if (!v.text.empty() && v.text != name)
        return tl::unexpected(error_at(v, fmt::format("expected {}, found `{}`", what, v.text)));
    return Record(v, std::string(name));
}

Result<const Value*> Record::find(std::string_view field) const {
    const Value* found = nullptr;
    for (const Field& f : value_->fields) {
        if (f.name != field) continue;
        // The search goes on after a match just to catch a repeated name, and the error points at
        // the second occurrence.
        if (found) return tl::unexpected(Error{f.pos, fmt::format("duplicate field `{}` in struct {}", field, name_)});
        found = &f.value;
    }
    return found;
}

Result<const Value*> Record::require(std::string_view field) const {
    auto found = find(field);
    // No field exists to point at, so the error takes the position of the whole record. A
    // duplicate error from `find` passes through unchanged, and a successful result is never null.
    if (found && !*found)
        return tl::unexpected(error_at(*value_, fmt::format("missing field `{}` in struct {}", field, name_)));
    return found;
}

Result<void> Record::get(std::string_view field, bool& out) const { return get_field(*this, field, out, as_bool); }
Result<void> Record::get(std::string_view field, std::uint8_t& out) const {
    return get_field(*this, field, out, as_u8);
}
Result<void> Record::get(std::string_view field, std::uint16_t& out) const {
    return get_field(*this, field, out, as_u16);
}
Result<void> Record::get(std::string_view field, std::uint32_t& out) const {
    return get_field(*this, field, out, as_u32);
}
Result<void> Record::get(std::string_view field, std::uint64_t& out) const {
    return get_field(*this, field, out, as_u64);
}
Result<void> Record::get(std::string_view field, std::int32_t& out) const {
    return get_field(*this, field, out, as_i32);
}
Result<void> Record::get(std::string_view field, std::int64_t& out) const {
    return get_field(*this, field, out, as_i64);
}
Result<void> Record::get(std::string_view field, float& out) const { return get_field(*this, field, out, as_f32); }
Result<void> Record::get(std::string_view field, double& out) const { return get_field(*this, field, out, as_f64); }
Result<void> Record::get(std::string_view field, std::string& out) const {
    return get_field(*this, field, out, as_string);
}

// Three outcomes: an absent field leaves `out` alone, `None` empties it and `Some("x")` sets it to
// `x`.
Result<void> Record::get(std::string_view field, std::optional<std::string>& out) const {
    return get_field(*this, field, out, [](const Value& v) -> Result<std::optional<std::string>> {
        auto inner = as_option(v);
        if (!inner) return tl::unexpected(inner.error());
        if (!*inner) return std::optional<std::string>{};
        return as_string(**inner);
    });
}

Result<void> Record::get(std::string_view field, std::vector<std::string>& out) const {
    return get_field(*this, field, out, [](const Value& v) -> Result<std::vector<std::string>> {
        auto items = as_list(v, "a list of strings");
        if (!items) return tl::unexpected(items.error());
        // Collected in a local list, so one bad item fails the whole read without touching `out`.
        // On success the field replaces the old contents and is not appended to them.
        std::vector<std::string> strings;
        for (const Value& item : **items) {
            auto s = as_string(item);
            if (!s) return tl::unexpected(s.error());
            strings.push_back(std::move(*s));
        }
        return strings;
    });
}

// An absent field leaves `index` as it was, so the caller sets it to the default variant first.
Result<void> Record::get_variant(std::string_view field, std::string_view enum_name,
                                 std::initializer_list<std::string_view> variants, std::size_t& index) const {
    return get_field(*this, field, index, [&](const Value& v) { return as_variant(v, enum_name, variants); });
}

}  // namespace ron
