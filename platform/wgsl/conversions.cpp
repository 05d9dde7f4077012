// Implicit conversions of abstract values.
#include "wgsl/checker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wgsl::detail {

// True for scalars and vectors alike, since both carry their component type in `scalar`. Matrices
// answer false even when their components are f32, and so does an expression that has no type yet.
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

// Matrices are left out here too, so a caller that accepts them has to test for them separately.
bool Checker::is_numeric_like(TypeId id) const {
    if (id == kNoType) return false;
    const Type t = ty(id);
    return (t.kind == Type::Kind::Scalar || t.kind == Type::Kind::Vector) && t.scalar != Scalar::Bool;
}

// ---- conversions -----------------------------------------------------------

// Whether the value rounds to a finite f32 (the largest f32 plus half its step
// is the first value that rounds up to infinity).
bool fits_f32(double v) {
    // The largest f32 is 2^128 - 2^104 and half its step is 2^103. The comparison is strict
    // because a value exactly halfway rounds to even, which is infinity. 3.4028235e38 lies
    // slightly above the largest f32 but below this bound, so it fits.
    return std::isfinite(v) && std::abs(v) < std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
}

// Must run while the expression still has its abstract type: once it is retyped, the first test
// returns and no range check happens. Vectors and other composites are passed over here; `retype`
// reaches their scalar parts. After folding, `eval` returns the stored value instead of working
// through the operands again.
void Checker::fold_abstract(Expr& e, Scalar to) {
    if (!t_.is_scalar(e.type) || !t_.is_abstract(e.type)) return;
    const auto v = eval(e);
    if (!v || v->kind == ConstValue::Kind::Bool) return;
    if (to == Scalar::F32) {
        const double x = v->kind == ConstValue::Kind::Float ? v->f : static_cast<double>(v->i);
        if (!fits_f32(x)) fail(e.span, fmt::format("value {} does not fit in `f32`", x));
        const double largest = std::numeric_limits<float>::max();
        // Values between the largest f32 and the bound of `fits_f32` are brought back to the
        // largest f32 first, since converting an out-of-range double to float is undefined in C++.
        e.folded = static_cast<float>(std::clamp(x, -largest, largest));
    } else if ((to == Scalar::I32 || to == Scalar::U32) && v->kind == ConstValue::Kind::Int) {
        // Compared as 64-bit signed integers, so -1 is refused for u32 and 4294967295 is accepted.
        const bool ok = to == Scalar::I32 ? (v->i >= std::numeric_limits<std::int32_t>::min() && v->i <= std::numeric_limits<std::int32_t>::max())
                                          : (v->i >= 0 && v->i <= std::numeric_limits<std::uint32_t>::max());
        if (!ok) fail(e.span, fmt::format("value {} does not fit in `{}`", v->i, scalar_name(to)));
        // A double holds every 32-bit integer exactly, so nothing is lost.
        e.folded = static_cast<double>(v->i);
    }
}

// Goes one way only, from abstract to concrete or from AbstractInt to AbstractFloat: i32 never
// converts to f32. Arrays need equal counts and are compared by element, at any depth.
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

// The result is one of the two inputs, not some third type: AbstractInt with f32 gives f32, and
// i32 with u32 gives nothing. The expressions themselves are not changed, so the caller still has
// to convert them.
std::optional<TypeId> Checker::unify(TypeId a, TypeId b) {
    if (a == b) return a;
    if (convertible(a, b)) return b;
    if (convertible(b, a)) return a;
    return std::nullopt;
}

// Pushes the component type down through the abstract operands and stops at operands that are
// already concrete. Each child keeps its own shape, so a scalar inside a vector constructor stays
// a scalar.
void Checker::retype(Expr& e, TypeId target, bool folded_above) {
    if (e.type == target) return;
    e.type = target;
    const Scalar s = t_.scalar_of(target);
    // A part made concrete must fit its type, unless a value folded above
    // it stands for it.
    folded_above = folded_above || e.folded;
    // Folding comes before retyping because `fold_abstract` ignores concrete types. For `let x:
    // i32 = (1 << 62) >> 60` the whole is already folded to 4, so the inner 2^62 is retyped
    // without a range check that it would fail. A step from AbstractInt to AbstractFloat is still
    // abstract and is not checked yet.
    const auto to = [&](Expr& child, Scalar scalar) {
        const TypeId t = t_.with_scalar(child.type, scalar);
        if (!folded_above && !t_.is_abstract(t)) fold_abstract(child, scalar);
        retype(child, t, folded_above);
    };
    for (std::size_t k = 0; k < e.args.size(); ++k) {
        Expr& child = *e.args[k];
        if (child.type == kNoType || !t_.is_abstract(child.type)) continue;
        // A shift amount is u32 whatever the type of the shifted value, so it must not follow the
        // result.
        if (e.kind == Expr::Kind::Binary && (e.name == "<<" || e.name == ">>") && k == 1) {
            to(child, Scalar::U32);
        } else if (e.kind == Expr::Kind::Call && e.call == Expr::CallKind::Builtin && e.name == "ldexp" && k == 1) {
            to(child, Scalar::I32);
        } else if (e.kind == Expr::Kind::Binary && (e.name == "==" || e.name == "!=" || e.name == "<" ||
                                                    e.name == "<=" || e.name == ">" || e.name == ">=")) {
            concretize(child);
        } else {
            to(child, s);
        }
    }
}

// For places where nothing asks for a particular type. WGSL's defaults are i32 and f32, so a bare
// 3000000000 fails here although it would fit u32.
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
    // Only a scalar target has one value to fold. For a vector or an array, `retype` folds and
    // checks the scalar parts one by one.
    if (t_.is_scalar(target)) fold_abstract(e, t_.scalar_of(target));
    retype(e, target);
}

}  // namespace wgsl::detail
