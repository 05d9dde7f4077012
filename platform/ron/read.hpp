#pragma once
// Typed reading: filling records of the program from a value tree. Each
// function checks the shape and range and returns an error naming the
// place and what was expected ("expected struct Display", "expected u32").
//
// A record reader is plain code over `Record`:
//
//     auto rec = ron::Record::open(v, "Display");
//     if (!rec) return tl::unexpected(rec.error());
//     return ron::first_error({rec->get("width", out.width), rec->get("height", out.height)});
//
// Fields that are absent keep the value `out` already holds (the default);
// fields the reader never asks for are skipped; a field asked for that is
// given twice is an error.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ron/error.hpp"
#include "ron/value.hpp"

namespace ron {

Result<bool> as_bool(const Value& v);
Result<std::uint8_t> as_u8(const Value& v);
Result<std::uint16_t> as_u16(const Value& v);
Result<std::uint32_t> as_u32(const Value& v);
Result<std::uint64_t> as_u64(const Value& v);
Result<std::int32_t> as_i32(const Value& v);
Result<std::int64_t> as_i64(const Value& v);
// Integers are accepted too; f32 is read from the text itself, not
// rounded twice through double.
Result<float> as_f32(const Value& v);
Result<double> as_f64(const Value& v);
Result<std::string> as_string(const Value& v);
Result<char32_t> as_char(const Value& v);

// A unit variant of `enum_name`: the index of its name in `variants`.
Result<std::size_t> as_variant(const Value& v, std::string_view enum_name,
                               std::initializer_list<std::string_view> variants);

// `Some(x)`: &x; `None`: nullptr. With `implicit_some` any other value
// stands for itself as `Some`.
Result<const Value*> as_option(const Value& v, bool implicit_some = false);

// A list's items; `what` names the expected type in errors ("a list of strings").
Result<const std::vector<Value>*> as_list(const Value& v, std::string_view what = "a list");

// A tuple of exactly `size` items (a list of that length is accepted too).
Result<const std::vector<Value>*> as_tuple(const Value& v, std::size_t size, std::string_view what);

Result<const std::vector<MapEntry>*> as_map(const Value& v, std::string_view what = "a map");

// A variant of `enum_name`, bare (`Group`) or carrying one value
// (`Scalar(0.35)`): the index of its name in `variants` and its value,
// nullptr for a bare one. With `unwrapped` (the unwrap_variant_newtypes
// extension), `Image(a: 1)` and `Colour(1, 2)` stand for `Image((a: 1))`
// and `Colour((1, 2))`; their value is then copied into `storage`, which
// the caller provides. Whether a variant must carry a value is the caller's
// to check.
struct Variant {
    std::size_t index = 0;
    const Value* payload = nullptr;
};
Result<Variant> as_enum(const Value& v, std::string_view enum_name, std::initializer_list<std::string_view> variants,
                        bool unwrapped, Value& storage);

// The first failure among steps already taken, in their order; success
// when none failed. Lets a reader list its fields in one expression:
//     return ron::first_error({rec->get("a", out.a), rec->get("b", out.b)});
Result<void> first_error(std::initializer_list<Result<void>> steps);

// An error at a value's place.
Error error_at(const Value& v, std::string message);

class Record {
public:
    // `v` must be a record named `name` or unnamed; `()` and `Name()` are
    // records without fields. Errors say "expected struct {name}". `v` must
    // outlive the record reader.
    static Result<Record> open(const Value& v, std::string_view name);

    const Value& value() const { return *value_; }

    // The field's value, nullptr when absent; an error when given twice.
    Result<const Value*> find(std::string_view field) const;
    // As `find`, but an absent field is an error naming it.
    Result<const Value*> require(std::string_view field) const;

    // Read a present field into `out`; an absent one leaves `out` alone.
    Result<void> get(std::string_view field, bool& out) const;
    Result<void> get(std::string_view field, std::uint8_t& out) const;
    Result<void> get(std::string_view field, std::uint16_t& out) const;
    Result<void> get(std::string_view field, std::uint32_t& out) const;
    Result<void> get(std::string_view field, std::uint64_t& out) const;
    Result<void> get(std::string_view field, std::int32_t& out) const;
    Result<void> get(std::string_view field, std::int64_t& out) const;
    Result<void> get(std::string_view field, float& out) const;
    Result<void> get(std::string_view field, double& out) const;
    Result<void> get(std::string_view field, std::string& out) const;
    Result<void> get(std::string_view field, std::optional<std::string>& out) const;
    Result<void> get(std::string_view field, std::vector<std::string>& out) const;
    // A unit variant: its index in `variants` into `index`.
    Result<void> get_variant(std::string_view field, std::string_view enum_name,
                             std::initializer_list<std::string_view> variants, std::size_t& index) const;

private:
    explicit Record(const Value& v, std::string name) : value_(&v), name_(std::move(name)) {}
    const Value* value_;
    std::string name_;
};

}  // namespace ron
