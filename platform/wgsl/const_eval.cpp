// Constant evaluation: the values of constant expressions as WGSL defines
// them. Abstract integers are 64-bit and abstract floats binary64, and
// neither may overflow; i32 and u32 wrap except where WGSL names an error
// (division, shifts); f32 results are rounded to f32 and must stay finite.
#include "wgsl/checker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace wgsl::detail {

namespace {

using K = ConstValue::Kind;

ConstValue int_value(std::int64_t v) { return ConstValue{K::Int, v, 0.0, false}; }
ConstValue float_value(double v) { return ConstValue{K::Float, 0, v, false}; }
ConstValue bool_value(bool v) { return ConstValue{K::Bool, 0, 0.0, v}; }

double as_double(const ConstValue& v) { return v.kind == K::Float ? v.f : static_cast<double>(v.i); }

// The low 32 bits of `bits` as an i32 or u32 value.
std::int64_t wrap(std::uint64_t bits, Scalar s) {
    if (s == Scalar::U32) return static_cast<std::int64_t>(bits & 0xffffffffu);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

bool is_float(Scalar s) { return s == Scalar::F32 || s == Scalar::AbstractFloat; }

std::optional<ConstValue> compare(const std::string& op, const ConstValue& a, const ConstValue& b, bool floats) {
    // Integers compare exactly, beyond the 53 bits a double holds.
    const auto cmp = [&](auto x, auto y) -> std::optional<ConstValue> {
        if (op == "<") return bool_value(x < y);
        if (op == "<=") return bool_value(x <= y);
        if (op == ">") return bool_value(x > y);
        if (op == ">=") return bool_value(x >= y);
        if (op == "==") return bool_value(x == y);
        if (op == "!=") return bool_value(x != y);
        return std::nullopt;
    };
    if (floats) return cmp(as_double(a), as_double(b));
    return cmp(a.i, b.i);
}

}  // namespace

std::optional<ConstValue> Checker::const_value(const GlobalDecl& g) {
    if (!g.var || !g.var->init) return std::nullopt;
    if (auto it = const_values_.find(&g); it != const_values_.end()) return it->second;
    if (checking_consts_.count(&g)) return std::nullopt;
    checking_consts_.insert(&g);
    auto v = eval(*g.var->init);
    checking_consts_.erase(&g);
    const_values_.emplace(&g, v);
    return v;
}

Scalar Checker::domain(const Expr& e, const ConstValue& v) const {
    if (t_.is_scalar(e.type)) return t_.scalar_of(e.type);
    // Not typed (yet): the abstract type of the value.
    return v.kind == K::Float ? Scalar::AbstractFloat : v.kind == K::Int ? Scalar::AbstractInt : Scalar::Bool;
}

void Checker::overflow(const Expr& e, Scalar s) const {
    fail(e.span, fmt::format("`{}` overflows `{}` in a constant expression", e.name, scalar_name(s)));
}

ConstValue Checker::float_result(const Expr& e, Scalar s, double v) const {
    if (std::isnan(v)) fail(e.span, fmt::format("`{}` gives NaN in a constant expression", e.name));
    if (s == Scalar::F32) {
        if (!fits_f32(v)) overflow(e, s);
        const double largest = std::numeric_limits<float>::max();
        return float_value(static_cast<float>(std::clamp(v, -largest, largest)));
    }
    if (!std::isfinite(v)) overflow(e, s);
    return float_value(v);
}

std::optional<ConstValue> Checker::eval(const Expr& e) {
    // A value folded at a conversion stands for the expression below it.
    if (e.folded && t_.is_scalar(e.type)) {
        if (t_.scalar_of(e.type) == Scalar::Bool) return bool_value(*e.folded != 0);
        if (is_float(t_.scalar_of(e.type))) return float_value(*e.folded);
        return int_value(static_cast<std::int64_t>(*e.folded));
    }
    // Override defaults are not cached: the same expression is no constant
    // elsewhere.
    if (eval_overrides_) return eval_node(e);
    if (auto it = values_.find(&e); it != values_.end()) return it->second;
    auto v = eval_node(e);
    values_.emplace(&e, v);
    return v;
}

std::optional<ConstValue> Checker::eval_node(const Expr& e) {
    switch (e.kind) {
    case Expr::Kind::Bool: return bool_value(e.bool_value);
    case Expr::Kind::Int:
        if (e.suffix == 'f') return float_value(static_cast<float>(e.int_value));
        return int_value(e.int_value);
    case Expr::Kind::Float: {
        double v = e.float_value;
        if (e.suffix == 'f') v = static_cast<float>(v);
        return float_value(v);
    }
    case Expr::Kind::Ident: {
        GlobalDecl* g = e.global ? const_cast<GlobalDecl*>(e.global) : nullptr;
        if (!g) {
            if (e.ref == RefKind::None) {
                auto it = globals_.find(e.name);
                if (it != globals_.end() && !find_local(e.name)) g = it->second;
            }
            if (e.local && e.local->kind == VarKind::Const && e.local->init) return eval(*e.local->init);
        }
        if (g && g->kind == GlobalDecl::Kind::Override && eval_overrides_) {
            // Only an override left without a default, directly or through
            // other overrides, gets this far without a value.
            auto v = const_value(*g);
            if (!v) unset_override_ = true;
            return v;
        }
        if (g && g->kind == GlobalDecl::Kind::Const) return const_value(*g);
        return std::nullopt;
    }
    case Expr::Kind::Unary: return eval_unary(e);
    case Expr::Kind::Binary: return eval_binary(e);
    case Expr::Kind::Call: return eval_conversion(e);
    default: return std::nullopt;
    }
}

std::optional<ConstValue> Checker::eval_unary(const Expr& e) {
    auto v = eval(*e.args[0]);
    if (!v) return std::nullopt;
    const Scalar s = domain(e, *v);
    if (e.name == "!" && v->kind == K::Bool) return bool_value(!v->b);
    if (v->kind == K::Bool) return std::nullopt;
    if (e.name == "-") {
        if (is_float(s)) return float_value(-as_double(*v));
        if (v->kind != K::Int) return std::nullopt;
        if (s == Scalar::AbstractInt) {
            if (v->i == std::numeric_limits<std::int64_t>::min()) overflow(e, s);
            return int_value(-v->i);
        }
        return int_value(wrap(0 - static_cast<std::uint64_t>(v->i), s));
    }
    if (e.name == "~" && v->kind == K::Int) {
        return int_value(s == Scalar::AbstractInt ? ~v->i : wrap(~static_cast<std::uint64_t>(v->i), s));
    }
    return std::nullopt;
}

std::optional<ConstValue> Checker::eval_binary(const Expr& e) {
    auto a = eval(*e.args[0]);
    if (!a) return std::nullopt;
    const std::string& op = e.name;
    if (a->kind == K::Bool && (op == "&&" || op == "||")) {
        // The right side is not evaluated once the left decides.
        if (a->b == (op == "||")) return a;
    }
    auto b = eval(*e.args[1]);
    if (!b) return std::nullopt;
    if (a->kind == K::Bool && b->kind == K::Bool) {
        if (op == "&&" || op == "&") return bool_value(a->b && b->b);
        if (op == "||" || op == "|") return bool_value(a->b || b->b);
        if (op == "==") return bool_value(a->b == b->b);
        if (op == "!=") return bool_value(a->b != b->b);
        return std::nullopt;
    }
    if (a->kind == K::Bool || b->kind == K::Bool) return std::nullopt;
    // The operation's type is its left operand's: both sides have it once
    // converted, bar a shift's amount.
    const Scalar s = domain(*e.args[0], *a);
    if (is_float(s)) {
        const double x = as_double(*a), y = as_double(*b);
        if (op == "+") return float_result(e, s, x + y);
        if (op == "-") return float_result(e, s, x - y);
        if (op == "*") return float_result(e, s, x * y);
        if (op == "/" || op == "%") {
            if (y == 0) fail(e.span, "division by zero in a constant expression");
            return float_result(e, s, op == "/" ? x / y : std::fmod(x, y));
        }
        return compare(op, *a, *b, true);
    }
    if (a->kind != K::Int || b->kind != K::Int) return std::nullopt;
    const std::int64_t x = a->i, y = b->i;
    const bool abstract = s == Scalar::AbstractInt;
    if (op == "+" || op == "-" || op == "*") {
        if (abstract) {
            std::int64_t r = 0;
            const bool over = op == "+" ? __builtin_add_overflow(x, y, &r) : op == "-" ? __builtin_sub_overflow(x, y, &r)
                                                                                         : __builtin_mul_overflow(x, y, &r);
            if (over) overflow(e, s);
            return int_value(r);
        }
        const auto ux = static_cast<std::uint64_t>(x), uy = static_cast<std::uint64_t>(y);
        return int_value(wrap(op == "+" ? ux + uy : op == "-" ? ux - uy : ux * uy, s));
    }
    if (op == "/" || op == "%") {
        if (y == 0) fail(e.span, "integer division by zero in a constant expression");
        const std::int64_t lowest = abstract ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int32_t>::min();
        if (s != Scalar::U32 && x == lowest && y == -1) overflow(e, s);
        return int_value(op == "/" ? x / y : x % y);
    }
    // i32 values are kept sign-extended and u32 ones below 2^32, so the
    // bitwise operations stay in range.
    if (op == "&") return int_value(x & y);
    if (op == "|") return int_value(x | y);
    if (op == "^") return int_value(x ^ y);
    if (op == "<<" || op == ">>") return shift(e, s, x, y);
    return compare(op, *a, *b, false);
}

// A left shift must not change the value's sign or lose a bit that differs
// from it (for u32: lose a set bit); a concrete shift is by less than 32.
std::optional<ConstValue> Checker::shift(const Expr& e, Scalar s, std::int64_t x, std::int64_t y) {
    if (y < 0) return std::nullopt;
    const bool left = e.name == "<<";
    if (s == Scalar::AbstractInt) {
        if (!left) return int_value(y >= 64 ? (x < 0 ? -1 : 0) : x >> y);
        if (y >= 64) {
            if (x != 0) overflow(e, s);
            return int_value(0);
        }
        const std::int64_t top = x >> (63 - y);  // the y + 1 bits shifted out or into the sign
        if (top != 0 && top != -1) overflow(e, s);
        return int_value(static_cast<std::int64_t>(static_cast<std::uint64_t>(x) << y));
    }
    if (y >= 32) return std::nullopt;  // refused where the amount is checked
    if (!left) return int_value(x >> y);
    if (s == Scalar::I32) {
        const std::int64_t top = x >> (31 - y);
        if (top != 0 && top != -1) overflow(e, s);
    } else if (y > 0 && (x >> (32 - y)) != 0) {
        overflow(e, s);
    }
    return int_value(wrap(static_cast<std::uint64_t>(x) << y, s));
}

// Scalar conversions written as i32(x), u32(x) and f32(x).
std::optional<ConstValue> Checker::eval_conversion(const Expr& e) {
    if (e.args.size() != 1 || e.templ) return std::nullopt;
    const std::string& n = e.name;
    if (n != "i32" && n != "u32" && n != "f32") return std::nullopt;
    const Expr& arg = *e.args[0];
    auto v = eval(arg);
    if (!v || v->kind == K::Bool) return std::nullopt;
    const Scalar to = n == "i32" ? Scalar::I32 : n == "u32" ? Scalar::U32 : Scalar::F32;
    if (to == Scalar::F32) return float_result(e, to, as_double(*v));
    const Scalar from = domain(arg, *v);
    if (!is_float(from)) {
        if (v->kind != K::Int) return std::nullopt;
        return int_value(wrap(static_cast<std::uint64_t>(v->i), to));  // i32 and u32 keep their bits
    }
    // Rounded toward zero and clamped to the values both the integer and
    // the float type hold.
    if (!std::isfinite(as_double(*v))) return std::nullopt;
    const bool from_f32 = from == Scalar::F32;
    const double lowest = to == Scalar::I32 ? -2147483648.0 : 0.0;
    const double highest = to == Scalar::I32 ? (from_f32 ? 2147483520.0 : 2147483647.0) : (from_f32 ? 4294967040.0 : 4294967295.0);
    return int_value(static_cast<std::int64_t>(std::clamp(std::trunc(as_double(*v)), lowest, highest)));
}

}  // namespace wgsl::detail
