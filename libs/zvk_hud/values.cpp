/*
 * Answers a scene's questions about its named values: what number or text a name stands for,
 * whether a condition holds, and what a template expands to. The table is filled by defaults() and
 * set(), and every look-up goes through get(), whose null pointer each caller turns into its own
 * answer for an absent name. Converting a present value is left to Value, according to the
 * alternative it holds.
 */
#include "zvk_hud/values.hpp"

#include <cmath>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_hud {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

float Value::number() const {
    struct V {
        float operator()(const Scalar& s) const { return s.value; }
        float operator()(const Flag& f) const { return f.value ? 1.0f : 0.0f; }
        // A colour counts by its alpha, so a fully transparent one reads as 0 and hides what
        // depends on it.
        float operator()(const Colour& c) const { return c.value[3]; }
        float operator()(const Text& t) const { return t.value.empty() ? 0.0f : 1.0f; }
    };
    return std::visit(V{}, data);
}

std::string Value::text() const {
    struct V {
        std::string operator()(const Scalar& s) const {
            const float x = s.value;
            // The bound keeps the cast within a 32-bit long. Infinity and NaN fail it and go to
            // display(), while -0.0 passes and prints as "0".
            if (std::fabs(x) < 1e9f && std::trunc(x) == x) return std::to_string(static_cast<long>(x));
            return zvk_core::display(x);
        }
        std::string operator()(const Flag& f) const { return f.value ? "1" : "0"; }
        std::string operator()(const Colour&) const { return {}; }
        std::string operator()(const Text& t) const { return t.value; }
    };
    return std::visit(V{}, data);
}

Values Values::defaults(const Scene& scene) {
    Values values;
    for (const Param& p : scene.params) values.set(p.name, p.value);
    return values;
}

void Values::set(std::string name, Value value) { map_.insert_or_assign(std::move(name), std::move(value)); }

const Value* Values::get(std::string_view name) const {
    auto it = map_.find(name);
    return it == map_.end() ? nullptr : &it->second;
}

std::string Values::text(std::string_view name) const {
    const Value* v = get(name);
    return v ? v->text() : std::string();
}

float Values::number(std::string_view name) const {
    const Value* v = get(name);
    return v ? v->number() : 0.0f;
}

bool Values::shows(std::string_view condition) const {
    condition = trim(condition);
    if (condition.empty()) return true;
    if (condition.front() == '!') {
        const Value* v = get(trim(condition.substr(1)));
        // NaN is not equal to 0, so a NaN value counts as shown and its negation as hidden.
        return !v || v->number() == 0;
    }
    const Value* v = get(condition);
    return v && v->number() != 0;
}

std::string Values::substitute(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    while (true) {
        const std::size_t open = text.find('{');
        // Without a "{" there is no point in looking for "}", so npos is passed on and one test
        // covers both cases.
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
        if (close == std::string_view::npos) {
            out += text;
            return out;
        }
        out += text.substr(0, open);
        if (const Value* v = get(text.substr(open + 1, close - open - 1))) out += v->text();
        // Moves past the inserted value, so braces inside a value's text are not expanded again.
        text.remove_prefix(close + 1);
    }
}

}  // namespace zvk_hud
