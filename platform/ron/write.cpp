/*
 * Prints a value tree as object-notation text, indented or compact. A fresh writer walks the tree
 * recursively and appends to one string, and the first failure travels straight back up, so the
 * caller gets the whole text or an error. A name the notation cannot hold, a code point that is
 * not a character and too deep nesting are the failures. `level` drives the indentation and
 * `depth` the nesting limit; they advance separately.
 */
#include "ron/write.hpp"

#include <cmath>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"

namespace ron {

namespace {

bool is_plain_ident(std::string_view name) {
    if (name.empty()) return false;
    const char c0 = name[0];
    if (!((c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z') || c0 == '_')) return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Wider set for the `r#` form: a leading digit and `.`, `+`, `-` are allowed, so `1a` and `a-b`
// pass. Spaces, quotes and non-ASCII bytes do not.
bool is_raw_ident(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
              c == '+' || c == '-'))
            return false;
    }
    return true;
}

// Names that would read back as something else are written raw.
bool is_keyword(std::string_view name) {
    return name == "true" || name == "false" || name == "None" || name == "Some" || name == "inf" || name == "NaN";
}

class Writer {
public:
    explicit Writer(bool pretty) : pretty_(pretty) {}

    // Moves the text out, so a writer serves one run. After a failure the partial text stays in
    // `out_` and is not returned.
    Result<std::string> run(const Value& v) {
        if (auto ok = value(v, 0, 0); !ok) return tl::unexpected(ok.error());
        return std::move(out_);
    }

private:
    bool pretty_;
    std::string out_;

    void newline(int level) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(level) * 4, ' ');
    }

    // `width` is written as is, `true` as `r#true` and `a.b` as `r#a.b`; an empty name or `a b` is
    // an error. Unnamed tuples and records skip this call.
    Result<void> name(std::string_view n) {
        if (is_plain_ident(n) && !is_keyword(n)) {
            out_ += n;
        } else if (is_raw_ident(n)) {
            out_ += "r#";
            out_ += n;
        } else {
            return tl::unexpected(
                Error{{}, fmt::format("{} is not a name the notation can hold", zvk_core::debug_str(n))});
        }
        return {};
    }

    // Callers pass the depth of the container they are about to open and check it before
    // descending, which bounds the recursion. The outermost container is depth 1; scalars are not
    // counted.
    Result<void> enter(int depth) const {
        if (depth > max_depth)
            return tl::unexpected(Error{{}, fmt::format("nesting deeper than {} levels", max_depth)});
        return {};
    }

    // NaN fails the range comparison and so stays on the f32 path, while infinity goes through
    // double; neither gets a `.0`.
    void number(const Value& v) {
        // A "single" value out of f32's range was never an f32: print it whole.
        const bool as_f32 = v.single && !(std::fabs(v.number) > std::numeric_limits<float>::max());
        std::string text = as_f32 ? zvk_core::display(static_cast<float>(v.number)) : zvk_core::display(v.number);
        // A text without a point, such as `2`, becomes `2.0`; otherwise it would read back as an
        // integer.
        if (std::isfinite(v.number) && text.find('.') == std::string::npos) text += ".0";
        out_ += text;
    }

    // Items one per line with a trailing comma (pretty) or comma-separated.
    template <class Each>
    Result<void> block(std::size_t count, int level, Each&& each) {
        // Pretty output ends each item with a comma, while compact output puts one before each
        // item but the first, giving `[1,2]`. With no items nothing is added, so the brackets meet
        // as `[]`.
        for (std::size_t k = 0; k < count; ++k) {
            if (pretty_)
                newline(level + 1);
            else if (k > 0)
                out_ += ',';
            if (auto ok = each(k); !ok) return ok;
            if (pretty_) out_ += ',';
        }
        if (pretty_ && count > 0) newline(level);
        return {};
    }

    Result<void> value(const Value& v, int level, int depth) {
        switch (v.kind) {
        case Kind::Bool: out_ += v.boolean ? "true" : "false"; return {};
        case Kind::Integer:
            // A negative zero prints as `0`, in line with equality, which ignores its sign.
            if (v.negative && v.magnitude != 0) out_ += '-';
            out_ += std::to_string(v.magnitude);
            return {};
        case Kind::Float: number(v); return {};
        case Kind::Char: {
            out_ += '\'';
            std::string utf8;
            // Surrogates and values above 0x10ffff have no valid UTF-8 form, so they are refused
            // before encoding.
            if (v.character > 0x10ffff || (v.character >= 0xd800 && v.character <= 0xdfff))
                return tl::unexpected(
                    Error{{}, fmt::format("{:#x} is not a character", static_cast<std::uint32_t>(v.character))});
            zvk_core::append_utf8(utf8, v.character);
            zvk_core::append_escaped(out_, utf8, '\'');
            out_ += '\'';
            return {};
        }
        case Kind::String:
            out_ += '"';
            zvk_core::append_escaped(out_, v.text, '"');
            out_ += '"';
            return {};
        case Kind::Ident: return name(v.text);
        case Kind::Option:
            if (v.items.empty()) {
                out_ += "None";
                return {};
            }
            if (auto ok = enter(depth + 1); !ok) return ok;
            out_ += "Some(";
            // `Some(` starts no new line, so `level` stays while `depth` grows; a list inside
            // closes at the indentation of the line holding the `Some`.
            if (auto ok = value(v.items[0], level, depth + 1); !ok) return ok;
            out_ += ')';
            return {};
        case Kind::List: {
            if (auto ok = enter(depth + 1); !ok) return ok;
            out_ += '[';
            auto ok =
                block(v.items.size(), level, [&](std::size_t k) { return value(v.items[k], level + 1, depth + 1); });
            if (!ok) return ok;
            out_ += ']';
            return {};
        }
        case Kind::Map: {
            if (auto ok = enter(depth + 1); !ok) return ok;
            out_ += '{';
            auto ok = block(v.entries.size(), level, [&](std::size_t k) -> Result<void> {
                if (auto key = value(v.entries[k].key, level + 1, depth + 1); !key) return key;
                out_ += pretty_ ? ": " : ":";
                return value(v.entries[k].value, level + 1, depth + 1);
            });
            if (!ok) return ok;
            out_ += '}';
            return {};
        }
        case Kind::Tuple: {
            if (auto ok = enter(depth + 1); !ok) return ok;
            if (!v.text.empty()) {
                if (auto ok = name(v.text); !ok) return ok;
            }
            out_ += '(';
            // Items get no lines of their own even in pretty output, as in `Colour(1.0, 0.5)`, so
            // `level` is passed on unchanged.
            for (std::size_t k = 0; k < v.items.size(); ++k) {
                if (k > 0) out_ += pretty_ ? ", " : ",";
                if (auto ok = value(v.items[k], level, depth + 1); !ok) return ok;
            }
            out_ += ')';
            return {};
        }
        case Kind::Struct: {
            if (auto ok = enter(depth + 1); !ok) return ok;
            if (!v.text.empty()) {
                if (auto ok = name(v.text); !ok) return ok;
            }
            out_ += '(';
            auto ok = block(v.fields.size(), level, [&](std::size_t k) -> Result<void> {
                // Unlike the record's own name, a field name may not be empty: `name` refuses it.
                if (auto n = name(v.fields[k].name); !n) return n;
                out_ += pretty_ ? ": " : ":";
                return value(v.fields[k].value, level + 1, depth + 1);
            });
            if (!ok) return ok;
            out_ += ')';
            return {};
        }
        }
        return {};
    }
};

}  // namespace

Result<std::string> write_pretty(const Value& value) { return Writer(true).run(value); }
Result<std::string> write_compact(const Value& value) { return Writer(false).run(value); }

}  // namespace ron
