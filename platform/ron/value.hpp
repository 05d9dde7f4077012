#pragma once
// The value tree of object-notation text: what the text says, before any
// record type gives it meaning. The reader builds it, the writer prints it,
// and typed readers (read.hpp) fill records from it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ron {

// 1-based line and column (in characters); 0:0 for values built in code.
struct Pos {
    std::size_t line = 0;
    std::size_t column = 0;
};

enum class Kind {
    Bool,
    Integer,
    Float,
    Char,
    String,
    Ident,   // a bare name: a unit variant or unit record, `Windowed`
    Option,  // `None` (no item) or `Some(x)` (one item)
    List,    // `[a, b]`
    Map,     // `{k: v}`
    Tuple,   // `(a, b)`, `()`, or with a name `Colour(1.0, 0.5)`
    Struct,  // `(x: 1)` or with a name `Display(width: 1280)`
};

struct Field;
struct MapEntry;

struct Value {
    Kind kind = Kind::Tuple;  // a default value is `()`
    Pos pos;

    bool boolean = false;
    // Integer: sign and magnitude, so all of i64 and u64 fit.
    bool negative = false;
    std::uint64_t magnitude = 0;
    // Float. `single` asks the writer for f32's shortest digits. A float read
    // from text keeps its token in `text`, so f32 fields read it exactly.
    double number = 0;
    bool single = false;
    char32_t character = 0;
    // String: the contents. Ident: the name. Tuple and Struct: the record
    // or variant name, empty when none was written. Float: see above.
    std::string text;
    std::vector<Value> items;       // List, Tuple, Option
    std::vector<Field> fields;      // Struct
    std::vector<MapEntry> entries;  // Map

    static Value of_bool(bool b);
    static Value of_int(std::int64_t i);
    static Value of_uint(std::uint64_t u);
    static Value of_f64(double d);
    static Value of_f32(float f);
    static Value of_char(char32_t c);
    static Value of_string(std::string s);
    static Value of_ident(std::string name);
    static Value none();
    static Value some(Value inner);
    static Value list(std::vector<Value> items);
    static Value map(std::vector<MapEntry> entries);
    static Value tuple(std::vector<Value> items, std::string name = {});
    static Value record(std::string name, std::vector<Field> fields);
};

struct MapEntry {
    Value key;
    Value value;
};

struct Field {
    Field() = default;
    Field(std::string name_, Value value_, Pos pos_ = {})
        : name(std::move(name_)), value(std::move(value_)), pos(pos_) {}

    std::string name;
    Value value;
    Pos pos;  // of the field's name
};

// Structural equality: positions and float tokens are ignored; NaN equals
// NaN, and -0.0 differs from 0.0.
bool operator==(const Value& a, const Value& b);
bool operator==(const Field& a, const Field& b);
bool operator==(const MapEntry& a, const MapEntry& b);

// How a value is named in messages: "a string \"x\"", "integer `5`", "struct Display".
std::string describe(const Value& v);

}  // namespace ron
