// Implicit conversions of abstract values and constant evaluation.
#include "wgsl/checker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wgsl::detail {

namespace {

std::optional<ConstValue> compare(const std::string& op, double x, double y) {
    using K = ConstValue::Kind;
    if (op == "<") return ConstValue{K::Bool, 0, 0.0, x < y};
    if (op == "<=") return ConstValue{K::Bool, 0, 0.0, x <= y};
    if (op == ">") return ConstValue{K::Bool, 0, 0.0, x > y};
    if (op == ">=") return ConstValue{K::Bool, 0, 0.0, x >= y};
    if (op == "==") return ConstValue{K::Bool, 0, 0.0, x == y};
    if (op == "!=") return ConstValue{K::Bool, 0, 0.0, x != y};
    return std::nullopt;
}

}  // namespace

bool Checker::is_float_like(TypeId id) const {
    if (id == kNoType) return false;
    const Type t = ty(id);
    return (t.kind == Type::Kind::Scalar || t.kind == Type::Kind::Vector) &&
           (t.scalar == Scalar::F32 || t.scalar == Scalar::AbstractFloat);
}

bool Checker::is_integer_like(TypeId id) const {
    if (id == kNoType) return false;
    const Type t = ty(id);
    return (t.kind == Type::Kind::Scalar || t.kind == Type::Kind::Vector) &&
           (t.scalar == Scalar::I32 || t.scalar == Scalar::U32 || t.scalar == Scalar::AbstractInt);
}

bool Checker::is_numeric_like(TypeId id) const {
    if (id == kNoType) return false;
    const Type t = ty(id);
    return (t.kind == Type::Kind::Scalar || t.kind == Type::Kind::Vector) && t.scalar != Scalar::Bool;
}

// ---- conversions -----------------------------------------------------------

// Whether the value rounds to a finite f32 (the largest f32 plus half its step
// is the first value that rounds up to infinity).
bool fits_f32(double v) {
    return std::isfinite(v) && std::abs(v) < std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
}

void Checker::fold_abstract(Expr& e, Scalar to) {
    if (!t_.is_scalar(e.type) || !t_.is_abstract(e.type)) return;
    const auto v = eval(e);
    if (!v || v->kind == ConstValue::Kind::Bool) return;
    if (to == Scalar::F32) {
        const double x = v->kind == ConstValue::Kind::Float ? v->f : static_cast<double>(v->i);
        if (!fits_f32(x)) fail(e.span, fmt::format("value {} does not fit in `f32`", x));
        const double largest = std::numeric_limits<float>::max();
        e.folded = std::clamp(x, -largest, largest);
    } else if ((to == Scalar::I32 || to == Scalar::U32) && v->kind == ConstValue::Kind::Int) {
        const bool ok = to == Scalar::I32 ? (v->i >= std::numeric_limits<std::int32_t>::min() && v->i <= std::numeric_limits<std::int32_t>::max())
                                          : (v->i >= 0 && v->i <= std::numeric_limits<std::uint32_t>::max());
        if (!ok) fail(e.span, fmt::format("value {} does not fit in `{}`", v->i, scalar_name(to)));
        e.folded = static_cast<double>(v->i);
    }
}

bool Checker::convertible(TypeId from, TypeId to) const {
    if (from == to) return true;
    if (from == kNoType || to == kNoType) return false;
    const Type a = ty(from);
    const Type b = ty(to);
    if (a.kind != b.kind) return false;
    if (a.kind == Type::Kind::Array) return a.count == b.count && convertible(a.elem, b.elem);
    if (a.kind != Type::Kind::Scalar && a.kind != Type::Kind::Vector && a.kind != Type::Kind::Matrix) return false;
    if (a.n != b.n || a.rows != b.rows) return false;
    if (a.scalar == Scalar::AbstractInt)
        return b.scalar == Scalar::I32 || b.scalar == Scalar::U32 || b.scalar == Scalar::F32 || b.scalar == Scalar::AbstractFloat;
    if (a.scalar == Scalar::AbstractFloat) return b.scalar == Scalar::F32;
    return false;
}

std::optional<TypeId> Checker::unify(TypeId a, TypeId b) {
    if (a == b) return a;
    if (convertible(a, b)) return b;
    if (convertible(b, a)) return a;
    return std::nullopt;
}

void Checker::retype(Expr& e, TypeId target) {
    if (e.type == target) return;
    e.type = target;
    const Scalar s = t_.scalar_of(target);
    for (std::size_t k = 0; k < e.args.size(); ++k) {
        Expr& child = *e.args[k];
        if (child.type == kNoType || !t_.is_abstract(child.type)) continue;
        if (e.kind == Expr::Kind::Binary && (e.name == "<<" || e.name == ">>") && k == 1) {
            retype(child, t_.with_scalar(child.type, Scalar::U32));
        } else if (e.kind == Expr::Kind::Call && e.call == Expr::CallKind::Builtin && e.name == "ldexp" && k == 1) {
            retype(child, t_.with_scalar(child.type, Scalar::I32));
        } else if (e.kind == Expr::Kind::Binary && (e.name == "==" || e.name == "!=" || e.name == "<" ||
                                                    e.name == "<=" || e.name == ">" || e.name == ">=")) {
            concretize(child);
        } else {
            retype(child, t_.with_scalar(child.type, s));
        }
    }
}

void Checker::concretize(Expr& e) {
    if (e.type == kNoType || !t_.is_abstract(e.type)) return;
    fold_abstract(e, t_.scalar_of(t_.concrete(e.type)));
    retype(e, t_.concrete(e.type));
}

void Checker::convert(Expr& e, TypeId target, const std::string& what) {
    if (e.type == target) return;
    if (!convertible(e.type, target)) {
        fail(e.span, fmt::format("{}: expected `{}`, found `{}`", what, tname(target), tname(e.type)));
    }
    if (t_.is_scalar(target)) fold_abstract(e, t_.scalar_of(target));
    retype(e, target);
}

// ---- constant evaluation ---------------------------------------------------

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

std::optional<ConstValue> Checker::eval(const Expr& e) {
    using K = ConstValue::Kind;
    switch (e.kind) {
    case Expr::Kind::Bool: return ConstValue{K::Bool, 0, 0.0, e.bool_value};
    case Expr::Kind::Int:
        if (e.suffix == 'f') return ConstValue{K::Float, 0, static_cast<double>(e.int_value), false};
        return ConstValue{K::Int, e.int_value, 0.0, false};
    case Expr::Kind::Float: {
        double v = e.float_value;
        if (e.suffix == 'f') v = static_cast<float>(v);
        return ConstValue{K::Float, 0, v, false};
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
        if (g && (g->kind == GlobalDecl::Kind::Const || (g->kind == GlobalDecl::Kind::Override && eval_overrides_))) return const_value(*g);
        return std::nullopt;
    }
    case Expr::Kind::Unary: {
        auto v = eval(*e.args[0]);
        if (!v) return std::nullopt;
        if (e.name == "-") {
            if (v->kind == K::Int) v->i = -v->i;
            else if (v->kind == K::Float) v->f = -v->f;
            else return std::nullopt;
            return v;
        }
        if (e.name == "!" && v->kind == K::Bool) {
            v->b = !v->b;
            return v;
        }
        if (e.name == "~" && v->kind == K::Int) {
            v->i = ~v->i;
            return v;
        }
        return std::nullopt;
    }
    case Expr::Kind::Binary: {
        auto a = eval(*e.args[0]);
        auto b = eval(*e.args[1]);
        if (!a || !b) return std::nullopt;
        const std::string& op = e.name;
        if (a->kind == K::Bool && b->kind == K::Bool) {
            if (op == "&&" || op == "&") return ConstValue{K::Bool, 0, 0.0, a->b && b->b};
            if (op == "||" || op == "|") return ConstValue{K::Bool, 0, 0.0, a->b || b->b};
            if (op == "==") return ConstValue{K::Bool, 0, 0.0, a->b == b->b};
            if (op == "!=") return ConstValue{K::Bool, 0, 0.0, a->b != b->b};
            return std::nullopt;
        }
        if (a->kind == K::Bool || b->kind == K::Bool) return std::nullopt;
        if (a->kind == K::Float || b->kind == K::Float) {
            const double x = a->kind == K::Float ? a->f : static_cast<double>(a->i);
            const double y = b->kind == K::Float ? b->f : static_cast<double>(b->i);
            if (op == "+") return ConstValue{K::Float, 0, x + y, false};
            if (op == "-") return ConstValue{K::Float, 0, x - y, false};
            if (op == "*") return ConstValue{K::Float, 0, x * y, false};
            if (op == "/") return ConstValue{K::Float, 0, x / y, false};
            return compare(op, x, y);
        }
        const std::int64_t x = a->i, y = b->i;
        const auto big = [](std::int64_t v) { return v > (1LL << 53) || v < -(1LL << 53); };
        if (big(x) || big(y)) return std::nullopt;
        if (op == "+") return ConstValue{K::Int, x + y, 0.0, false};
        if (op == "-") return ConstValue{K::Int, x - y, 0.0, false};
        if (op == "*") {
            if (std::abs(static_cast<double>(x) * static_cast<double>(y)) > 9.0e15) return std::nullopt;
            return ConstValue{K::Int, x * y, 0.0, false};
        }
        if (op == "/" || op == "%") {
            if (y == 0) fail(e.span, fmt::format("integer division by zero in a constant expression"));
            return ConstValue{K::Int, op == "/" ? x / y : x % y, 0.0, false};
        }
        if (op == "&") return ConstValue{K::Int, x & y, 0.0, false};
        if (op == "|") return ConstValue{K::Int, x | y, 0.0, false};
        if (op == "^") return ConstValue{K::Int, x ^ y, 0.0, false};
        // Abstract integers are 64 bits wide: no bit may leave them.
        if (op == "<<") return y >= 0 && y < 63 && x > -(1LL << (62 - y)) && x < (1LL << (62 - y)) ? std::optional(ConstValue{K::Int, x << y, 0.0, false}) : std::nullopt;
        if (op == ">>") return y >= 0 && y < 64 ? std::optional(ConstValue{K::Int, x >> y, 0.0, false}) : std::nullopt;
        // Both within 2^53, so exact as doubles.
        return compare(op, static_cast<double>(x), static_cast<double>(y));
    }
    case Expr::Kind::Call: {
        if (e.args.size() != 1 || e.templ) return std::nullopt;
        auto v = eval(*e.args[0]);
        if (!v) return std::nullopt;
        if ((e.name == "i32" || e.name == "u32") && v->kind == K::Float) {
            if (!std::isfinite(v->f)) return std::nullopt;
            return ConstValue{K::Int, static_cast<std::int64_t>(v->f), 0.0, false};
        }
        if ((e.name == "i32" || e.name == "u32") && v->kind == K::Int) return v;
        if (e.name == "f32" && v->kind == K::Int) return ConstValue{K::Float, 0, static_cast<double>(v->i), false};
        if (e.name == "f32" && v->kind == K::Float) return v;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}


}  // namespace wgsl::detail
