// Expressions: names, members, indices, operators and constructors.
#include "wgsl/checker.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace wgsl::detail {

namespace {

// True when each character comes from the given set. An empty string passes, so the caller tests
// the length itself. Calling it once per set keeps mixtures such as xg out, as they fail both.
bool is_swizzle_set(const std::string& s, const char* set) {
    for (char c : s) {
        if (!std::strchr(set, c)) return false;
    }
    return true;
}

// Both letter sets map to the same positions. The caller compares the result with the vector's
// size: z gives 2, which is past the end of a vec2.
int swizzle_index(char c) {
    switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    }
    return -1;
}


}  // namespace

// ---- expressions -----------------------------------------------------------

// Member and index expressions see through a pointer to the memory it names.
Checker::View Checker::through_pointer(const Expr& obj) const {
    // Lets p.member and p[i] work as if the pointer had been dereferenced: the result is a
    // reference to the pointee with the pointer's own space and access. Anything else keeps what
    // the expression already carries.
    if (ty(obj.type).kind == Type::Kind::Pointer) {
        const Type p = ty(obj.type);
        return View{p.elem, true, p.space, p.access};
    }
    return View{obj.type, obj.is_ref, obj.space, obj.access};
}

// For operands that must have a value. Places where a pointer, type or function may appear call
// check instead and decide for themselves.
TypeId Checker::check_value(Expr& e) {
    check(e);
    return guard_value(e);
}

// Separate from check_value so that an expression checked already, such as a call argument, can be
// tested without being checked again. A void result, a type, a function and a pointer are each
// refused with their own message.
TypeId Checker::guard_value(const Expr& e) {
    const TypeId t = e.type;
    if (t == t_.void_type()) fail(e.span, fmt::format("`{}` returns no value", e.name));
    if (e.ref == RefKind::Type) fail(e.span, fmt::format("type `{}` used as a value", e.name));
    if (e.ref == RefKind::Function) fail(e.span, fmt::format("function `{}` used as a value; call it", e.name));
    if (ty(t).kind == Type::Kind::Pointer) fail(e.span, fmt::format("pointer used as a value; dereference it with `*`"));
    return t;
}

// Operators and conversions are evaluated as they are checked, so that an
// overflow WGSL refuses is named at its own operator. A concrete constant
// is kept as its value, which the translation writes: the GPU's own
// arithmetic need not agree with WGSL's (conversions out of range, the
// lowest integer divided by -1).
TypeId Checker::check(Expr& e) {
    const TypeId t = check_node(e);
    // Constants are evaluated for scalar results of operators and calls; vectors and matrices are
    // typed but not folded here.
    if ((e.kind == Expr::Kind::Unary || e.kind == Expr::Kind::Binary || e.kind == Expr::Kind::Call) && t_.is_scalar(t)) {
        const auto v = eval(e);
        // A value already set is kept, as a comparison of two abstract operands stores its own.
        // Abstract results are not stored, since their final type is still open.
        if (v && !e.folded && !t_.is_abstract(t)) {
            e.folded = v->kind == ConstValue::Kind::Bool ? (v->b ? 1.0 : 0.0)
                     : v->kind == ConstValue::Kind::Float ? v->f : static_cast<double>(v->i);
        }
    }
    return t;
}

// Types one expression after its operands, and records on the node whether it is a reference, in
// which space and with what access. Operands may be converted on the way, so their types can
// change during the call. Calls leave the switch and are handled below it; the other kinds return
// or fail inside it.
TypeId Checker::check_node(Expr& e) {
    guard_stack(e.span);
    switch (e.kind) {
    case Expr::Kind::Bool:
        return e.type = boolean();
    case Expr::Kind::Int:
        if (e.suffix == 'i') {
            // The minus sign is an operator of its own, so 2147483648i is refused even behind one.
            // Without the suffix the literal is abstract and -2147483648 can still become an i32.
            if (e.int_value > std::numeric_limits<std::int32_t>::max()) fail(e.span, fmt::format("`{}` does not fit in `i32`", e.name));
            return e.type = i32();
        }
        if (e.suffix == 'u') {
            if (e.int_value > std::numeric_limits<std::uint32_t>::max()) fail(e.span, fmt::format("`{}` does not fit in `u32`", e.name));
            return e.type = u32();
        }
        // An integer literal with this suffix, such as 1f, is an f32.
        if (e.suffix == 'f') return e.type = f32();
        return e.type = t_.scalar(Scalar::AbstractInt);
    case Expr::Kind::Float:
        if (e.suffix == 'f') {
            if (!fits_f32(e.float_value)) fail(e.span, fmt::format("`{}` does not fit in `f32`", e.name));
            return e.type = f32();
        }
        if (std::isinf(e.float_value)) fail(e.span, fmt::format("`{}` is too large", e.name));
        return e.type = t_.scalar(Scalar::AbstractFloat);
    case Expr::Kind::Ident: {
        // Locals are looked up first, so they hide module-scope declarations of the same name.
        if (VarDecl* v = find_local(e.name)) {
            if (const_context_ && v->kind != VarKind::Const)
                fail(e.span, fmt::format("`{}` is not a constant and cannot be used in a constant expression", e.name));
            e.ref = v->kind == VarKind::Param ? RefKind::Param : RefKind::Local;
            e.local = v;
            // An alias of a pointer has a pointer type but is not memory itself, so is_ref and
            // space are left alone; member and index expressions go through through_pointer
            // instead.
            if (v->is_pointer_alias) {
                e.type = v->type;
                return e.type;
            }
            e.type = v->type;
            // A var names memory and can be written or have its address taken. A let, a constant
            // or a parameter is just a value.
            e.is_ref = v->kind == VarKind::Var;
            e.space = AddressSpace::Function;
            return e.type;
        }
        auto it = globals_.find(e.name);
        if (it != globals_.end()) {
            GlobalDecl& g = *it->second;
            switch (g.kind) {
            case GlobalDecl::Kind::Struct:
            case GlobalDecl::Kind::Alias:
                // The name stands for a type here, which is fine as a constructor; guard_value
                // refuses it where a value is expected.
                resolve_global(g);
                e.ref = RefKind::Type;
                e.type = g.type;
                return e.type;
            case GlobalDecl::Kind::Function:
                // Naming a function does not resolve it; the call code further down does that
                // before it reads the parameters.
                e.ref = RefKind::Function;
                e.global = &g;
                return e.type = g.type;
            default:
                break;
            }
            // Overrides pass as well, because check_constant also serves their defaults, which may
            // be built from other overrides. The test comes before resolving, so the error lies on
            // the use.
            if (const_context_ && g.kind != GlobalDecl::Kind::Const && g.kind != GlobalDecl::Kind::Override)
                fail(e.span, fmt::format("`{}` is not a constant and cannot be used in a constant expression", e.name));
            resolve_global(g);
            e.ref = RefKind::Global;
            e.global = &g;
            e.type = g.var->type;
            if (g.kind == GlobalDecl::Kind::Var) {
                // Textures and samplers are handles, not memory, and so cannot be assigned to or
                // pointed at.
                e.is_ref = g.var->space != AddressSpace::Handle;
                e.space = g.var->space;
                e.access = g.var->access;
                // Books the variable to the function whose body is being checked, once each;
                // check_entry_point reads this list. fn_ is null while resolve_global works on a
                // declaration, and nothing is booked then.
                if (fn_) {
                    auto& used = fn_->globals_used;
                    if (std::find(used.begin(), used.end(), &g) == used.end()) used.push_back(&g);
                }
            }
            return e.type;
        }
        fail(e.span, fmt::format("unknown name `{}`", e.name));
    }
    case Expr::Kind::Member: {
        Expr& obj = *e.args[0];
        check(obj);
        if (obj.ref == RefKind::Type || obj.ref == RefKind::Function) fail(obj.span, fmt::format("`{}` has no members", obj.name));
        const View view = through_pointer(obj);
        const TypeId ot = view.type;
        const bool is_ref = view.is_ref;
        const AddressSpace space = view.space;
        // Carried along the chain, so that a pointer taken to a nested member still has the access
        // mode of the variable it starts from.
        e.access = view.access;
        const Type t = ty(ot);
        if (t.kind == Type::Kind::Struct) {
            for (const StructField& f : t.fields) {
                if (f.name == e.name) {
                    e.type = f.type;
                    // A member of a reference is a reference; a member of a plain value, such as a
                    // call's result, is not.
                    e.is_ref = is_ref;
                    e.space = space;
                    return e.type;
                }
            }
            fail(e.span, fmt::format("struct `{}` has no member `{}`", t.name, e.name));
        }
        if (t.kind == Type::Kind::Vector) {
            const std::string& s = e.name;
            // One to four letters, all from a single set: xy and rg pass, xg does not.
            if (s.empty() || s.size() > 4 || !(is_swizzle_set(s, "xyzw") || is_swizzle_set(s, "rgba")))
                fail(e.span, fmt::format("invalid swizzle `{}` on `{}`", s, tname(ot)));
            for (char c : s) {
                if (swizzle_index(c) >= static_cast<int>(t.n)) fail(e.span, fmt::format("swizzle `{}` reaches past the end of `{}`", s, tname(ot)));
            }
            // A single component is still a place in memory and keeps the reference. Several
            // letters build a new vector, possibly with repeats such as xx, so the result is a
            // value that cannot be assigned to.
            if (s.size() == 1) {
                e.type = t_.scalar(t.scalar);
                e.is_ref = is_ref;
                e.space = space;
            } else {
                e.type = t_.vec(static_cast<std::uint32_t>(s.size()), t.scalar);
                e.is_ref = false;
            }
            return e.type;
        }
        fail(e.span, fmt::format("`{}` has no member `{}`", tname(ot), e.name));
    }
    case Expr::Kind::Index: {
        Expr& obj = *e.args[0];
        Expr& ix = *e.args[1];
        check(obj);
        check_value(ix);
        const View view = through_pointer(obj);
        const TypeId ot = view.type;
        const bool is_ref = view.is_ref;
        const AddressSpace space = view.space;
        e.access = view.access;
        if (!is_integer_like(ix.type) || !t_.is_scalar(ix.type)) fail(ix.span, fmt::format("index must be `i32` or `u32`, found `{}`", tname(ix.type)));
        // An abstract index gets its concrete type here, because nothing else in the expression
        // would settle it.
        concretize(ix);
        const Type t = ty(ot);
        // Stays 0 for a runtime-sized array, whose length is not known. The test below then skips
        // the upper bound but still refuses a negative constant.
        std::uint32_t count = 0;
        switch (t.kind) {
        case Type::Kind::Array: e.type = t.elem; count = t.count; break;
        case Type::Kind::RuntimeArray: e.type = t.elem; break;
        case Type::Kind::Vector: e.type = t_.scalar(t.scalar); count = t.n; break;
        // Indexing a matrix picks a column. For mat3x2, with 3 columns of 2 rows, the result is a
        // vec2 and the valid indices are 0 to 2.
        case Type::Kind::Matrix: e.type = t_.vec(t.rows, t.scalar); count = t.n; break;
        default: fail(e.span, fmt::format("`{}` cannot be indexed", tname(ot)));
        }
        if (auto v = eval(ix); v && v->kind == ConstValue::Kind::Int) {
            e.const_index = true;
            // An array of 4 accepts 0 to 3; index 4 fails. An index that does not evaluate to a
            // constant passes without this test.
            if (v->i < 0 || (count && v->i >= count))
                fail(ix.span, fmt::format("index {} is out of bounds for `{}`", v->i, tname(ot)));
        }
        e.is_ref = is_ref;
        e.space = space;
        return e.type;
    }
    case Expr::Kind::Unary: {
        Expr& a = *e.args[0];
        if (e.name == "&") {
            check(a);
            // Values have no address; the operand has to be a reference, which var, member, index
            // and dereference expressions can yield.
            if (!a.is_ref) fail(e.span, "`&` needs a variable or a part of one");
            if (a.space == AddressSpace::Handle) fail(e.span, "cannot take the address of a texture or sampler");
            if (a.kind == Expr::Kind::Member && a.args[0]->type != kNoType && ty(a.args[0]->type).kind == Type::Kind::Vector)
                fail(e.span, "cannot take the address of a vector component");
            // Uniform memory is given read access whatever the operand carries; elsewhere the
            // pointer takes over the operand's mode.
            return e.type = t_.pointer(a.space, a.type, a.space == AddressSpace::Uniform ? Access::Read : a.access);
        }
        if (e.name == "*") {
            check(a);
            if (ty(a.type).kind != Type::Kind::Pointer) fail(e.span, fmt::format("`*` needs a pointer, found `{}`", tname(a.type)));
            e.type = ty(a.type).elem;
            // The reverse of taking an address: space and access come back out of the pointer
            // type, so the result can be read, written or indexed like the variable itself.
            e.is_ref = true;
            e.space = ty(a.type).space;
            e.access = ty(a.type).access;
            return e.type;
        }
        // The operators above have to come first, because check_value would refuse the pointer
        // that a dereference takes.
        check_value(a);
        if (e.name == "-") {
            if (!is_numeric_like(a.type) && !is_kind(a.type, Type::Kind::Matrix)) fail(e.span, fmt::format("`-` needs a number, found `{}`", tname(a.type)));
            // Looks at the element type, so vectors of u32 are refused too.
            if (t_.scalar_of(a.type) == Scalar::U32) fail(e.span, "`-` cannot negate `u32`");
            return e.type = a.type;
        }
        if (e.name == "!") {
            const bool boolean = (t_.is_scalar(a.type) || is_kind(a.type, Type::Kind::Vector)) && t_.scalar_of(a.type) == Scalar::Bool;
            if (!boolean) fail(e.span, fmt::format("`!` needs `bool`, found `{}`", tname(a.type)));
            return e.type = a.type;
        }
        // "~"
        if (!is_integer_like(a.type)) fail(e.span, fmt::format("`~` needs an integer, found `{}`", tname(a.type)));
        return e.type = a.type;
    }
    case Expr::Kind::Binary: {
        Expr& a = *e.args[0];
        Expr& b = *e.args[1];
        check_value(a);
        check_value(b);
        const std::string& op = e.name;
        // Reads both types when it is called, so the message shows conversions made up to then.
        // Code after it uses results such as *u without another test and relies on it not
        // returning.
        auto mismatch = [&]() {
            fail(e.span, fmt::format("`{}` cannot combine `{}` and `{}`", op, tname(a.type), tname(b.type)));
        };
        if (op == "&&" || op == "||") {
            // Short-circuit operators take plain booleans; vectors of bool are for the
            // single-character forms.
            if (a.type != boolean() || b.type != boolean()) mismatch();
            return e.type = boolean();
        }
        if (op == "<<" || op == ">>") {
            if (!is_integer_like(a.type)) mismatch();
            // An abstract left side stays abstract only in a constant
            // expression; shifted by a run-time amount it becomes `i32`.
            if (t_.is_abstract(a.type) && !eval(b)) concretize(a);
            // The amount has the shape of the left side with u32 elements, so shifting a vec3<i32>
            // needs a vec3<u32>.
            const TypeId amount = t_.with_scalar(a.type, Scalar::U32);
            if (!t_.is_abstract(a.type)) {
                if (!convertible(b.type, amount)) mismatch();
                convert(b, amount, "shift amount");
                // Evaluated after the conversion. Shifting by 31 passes and by 32 fails, since
                // these types have 32 bits. An amount known only at run time is not tested here.
                if (auto v = eval(b); v && v->kind == ConstValue::Kind::Int && (v->i < 0 || v->i >= 32))
                    fail(b.span, fmt::format("shift by {} is not less than 32", v->i));
            } else {
                // Abstract too, the amount is a u32.
                if (!convertible(b.type, amount)) mismatch();
                convert(b, amount, "shift amount");
            }
            return e.type = a.type;
        }
        const bool compare = op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
        if (compare) {
            auto u = unify(a.type, b.type);
            if (!u) mismatch();
            const Type t = ty(*u);
            if (t.kind != Type::Kind::Scalar && t.kind != Type::Kind::Vector) mismatch();
            // Booleans can be tested for equality but have no order.
            if (t.scalar == Scalar::Bool && op != "==" && op != "!=") mismatch();
            // Vectors compare component by component, so two vec3 operands give a vec3<bool>, not
            // one answer.
            const TypeId result = t.kind == Type::Kind::Vector ? t_.vec(t.n, Scalar::Bool) : boolean();
            if (t_.is_abstract(*u) && t.kind == Type::Kind::Scalar) {
                // Two abstract constants compare in their own range.
                convert(a, *u, "left operand");
                convert(b, *u, "right operand");
                e.type = result;
                if (auto v = eval(e); v && v->kind == ConstValue::Kind::Bool) {
                    // The answer is stored before either side is made concrete. In 3000000000 <
                    // 4000000000 neither number fits an i32, so converting first would refuse a
                    // valid comparison. check sees the stored value and leaves it.
                    e.folded = v->b ? 1.0 : 0.0;
                    return e.type;
                }
            }
            // Otherwise in the abstract type's concrete form.
            TypeId target = t_.is_abstract(*u) ? t_.concrete(*u) : *u;
            convert(a, target, "left operand");
            convert(b, target, "right operand");
            return e.type = result;
        }
        if (op == "&" || op == "|" || op == "^") {
            auto u = unify(a.type, b.type);
            if (!u) mismatch();
            const Scalar s = t_.scalar_of(*u);
            // Booleans and vectors of them are accepted for & and |, but not for ^; apart from
            // those, both sides must be integers.
            if (!is_integer_like(*u) && !(s == Scalar::Bool && op != "^" && (t_.is_scalar(*u) || is_kind(*u, Type::Kind::Vector)))) mismatch();
            convert(a, *u, "left operand");
            convert(b, *u, "right operand");
            return e.type = *u;
        }
        // Arithmetic: + - * / %
        const Type A = ty(a.type);
        // A and B are copies taken before any conversion. Later lines look the type up again where
        // they need the element type as it is by then, but can keep using the copies for shape.
        const Type B = ty(b.type);
        const bool mat_a = A.kind == Type::Kind::Matrix, mat_b = B.kind == Type::Kind::Matrix;
        if (mat_a || mat_b) {
            if (op == "+" || op == "-") {
                auto u = unify(a.type, b.type);
                // Sums need matrices on both sides; a matrix plus a scalar or a vector is refused.
                if (!u || !mat_a || !mat_b) mismatch();
                convert(a, *u, "left operand");
                convert(b, *u, "right operand");
                return e.type = *u;
            }
            if (op != "*") mismatch();
            const Scalar s = mat_a ? A.scalar : B.scalar;
            // Element type to aim for: abstract while the matrix is abstract, otherwise f32.
            const TypeId fs = t_.scalar(s == Scalar::AbstractFloat ? Scalar::AbstractFloat : Scalar::F32);
            if (mat_a && mat_b) {
                // The columns on the left must match the rows on the right. For mat3x2 times
                // mat2x3, 3 equals 3, and the result has the right side's 2 columns and the left
                // side's 2 rows, a mat2x2.
                if (A.n != B.rows) mismatch();
                const TypeId ra = a.type, rb = b.type;
                // If just one side is abstract it becomes f32 to match the other. If both are, the
                // product stays abstract.
                if (t_.is_abstract(ra) && !t_.is_abstract(rb)) convert(a, t_.with_scalar(ra, Scalar::F32), "left operand");
                if (t_.is_abstract(rb) && !t_.is_abstract(ra)) convert(b, t_.with_scalar(rb, Scalar::F32), "right operand");
                return e.type = t_.mat(B.n, A.rows, ty(a.type).scalar);
            }
            if (mat_a && B.kind == Type::Kind::Vector) {
                // The vector needs one component per column, and the result has one per row:
                // mat3x2 times vec3 gives a vec2.
                if (B.n != A.n || (!convertible(t_.scalar(B.scalar), fs) && B.scalar != Scalar::F32)) mismatch();
                convert(b, t_.vec(B.n, ty(fs).scalar == Scalar::AbstractFloat && B.scalar == Scalar::F32 ? Scalar::F32 : ty(fs).scalar), "right operand");
                // The vector may be the concrete side; then the matrix has to follow it to f32.
                if (ty(b.type).scalar == Scalar::F32 && t_.is_abstract(a.type)) convert(a, t_.with_scalar(a.type, Scalar::F32), "left operand");
                return e.type = t_.vec(A.rows, ty(a.type).scalar);
            }
            if (mat_b && A.kind == Type::Kind::Vector) {
                // With the vector on the left the roles swap: vec2 times mat3x2 matches on the 2
                // rows and gives a vec3, one component per column.
                if (A.n != B.rows) mismatch();
                if (t_.is_abstract(a.type)) convert(a, t_.vec(A.n, B.scalar), "left operand");
                if (ty(a.type).scalar != B.scalar) {
                    if (t_.is_abstract(b.type)) convert(b, t_.with_scalar(b.type, ty(a.type).scalar), "right operand");
                    else mismatch();
                }
                return e.type = t_.vec(B.n, ty(b.type).scalar);
            }
            // matrix times scalar
            Expr& m = mat_a ? a : b;
            // Multiplying by a scalar works in either order, so both cases are reduced to one
            // matrix operand and one scalar operand.
            Expr& sc = mat_a ? b : a;
            if (!t_.is_scalar(sc.type) || !is_float_like(sc.type)) mismatch();
            // The concrete side decides. An f32 scalar stays f32 and pulls an abstract matrix
            // along on the next line; otherwise the scalar takes the matrix's element type.
            convert(sc, t_.scalar(ty(m.type).scalar == Scalar::AbstractFloat && ty(sc.type).scalar == Scalar::F32 ? Scalar::F32 : ty(m.type).scalar),
                    "scalar operand");
            if (ty(sc.type).scalar == Scalar::F32 && t_.is_abstract(m.type)) convert(m, t_.with_scalar(m.type, Scalar::F32), "matrix operand");
            return e.type = m.type;
        }
        if (!is_numeric_like(a.type) || !is_numeric_like(b.type)) mismatch();
        if (A.kind == Type::Kind::Vector && B.kind == Type::Kind::Scalar) {
            // The scalar is matched with the vector's element type and stays a scalar. In
            // vec3<f32> * 2 the 2 becomes an f32; with an abstract vector and an f32 scalar it is
            // the vector that becomes f32.
            auto u = unify(t_.scalar(A.scalar), b.type);
            if (!u) mismatch();
            convert(a, t_.vec(A.n, ty(*u).scalar), "left operand");
            convert(b, *u, "right operand");
            return e.type = a.type;
        }
        if (A.kind == Type::Kind::Scalar && B.kind == Type::Kind::Vector) {
            auto u = unify(a.type, t_.scalar(B.scalar));
            if (!u) mismatch();
            convert(a, *u, "left operand");
            convert(b, t_.vec(B.n, ty(*u).scalar), "right operand");
            return e.type = b.type;
        }
        auto u = unify(a.type, b.type);
        if (!u) mismatch();
        convert(a, *u, "left operand");
        convert(b, *u, "right operand");
        if ((op == "/" || op == "%") && is_integer_like(*u)) {
            if (auto v = eval(b); v && v->kind == ConstValue::Kind::Int && v->i == 0 && eval(a))
                fail(e.span, "integer division by zero in a constant expression");
        }
        return e.type = *u;
    }
    case Expr::Kind::Call:
        break;
    }

    // ---- calls ----
    for (ExprPtr& a : e.args) {
        // Pointers are spared from guard_value because a user function may take them; other
        // arguments must be values.
        check(*a);
        if (!is_kind(a->type, Type::Kind::Pointer)) guard_value(*a);
    }
    if (!e.templ) {
        // A local hides a function or type of the same name, so calling it is an error and not a
        // fall back to the outer name.
        if (VarDecl* v = find_local(e.name)) fail(e.span, fmt::format("`{}` is a {}, not a function", e.name, v->kind == VarKind::Param ? "parameter" : "variable"));
        auto it = globals_.find(e.name);
        if (it != globals_.end()) {
            GlobalDecl& g = *it->second;
            if (g.kind == GlobalDecl::Kind::Function) {
                if (const_context_) fail(e.span, fmt::format("function `{}` cannot be called in a constant expression", g.name));
                // The callee may be declared later in the source; its parameter types must be
                // known before the arguments are converted to them.
                resolve_global(g);
                if (g.stage != Stage::None) fail(e.span, fmt::format("entry point `{}` cannot be called", g.name));
                if (e.args.size() != g.params.size())
                    fail(e.span, fmt::format("function `{}` expects {} argument{}, found {}", g.name, g.params.size(),
                                             g.params.size() == 1 ? "" : "s", e.args.size()));
                for (std::size_t i = 0; i < e.args.size(); ++i) {
                    const TypeId pt = g.params[i].var.type;
                    Expr& arg = *e.args[i];
                    convert(arg, pt, fmt::format("argument {} of `{}`", i + 1, g.name));
                }
                e.call = Expr::CallKind::User;
                e.global = &g;
                e.ref = RefKind::None;
                if (fn_) {
                    auto& callees = fn_->callees;
                    // callees holds each function once, for the walk from entry points, while
                    // call_sites_ keeps an entry for every call together with its place.
                    if (std::find(callees.begin(), callees.end(), &g) == callees.end()) callees.push_back(&g);
                    call_sites_[fn_].emplace_back(&g, e.span);
                }
                return e.type = g.type;
            }
            // Structs and aliases carry on to the construction code below; constants, overrides
            // and variables cannot be called.
            if (g.kind != GlobalDecl::Kind::Struct && g.kind != GlobalDecl::Kind::Alias)
                fail(e.span, fmt::format("`{}` is not a function", e.name));
        }
    }
    // Pointers passed to functions arrive unchecked above; check_value refused them, so allow them here.
    TypeId target = kNoType;
    const std::string& n = e.name;
    if (e.templ) {
        if (n == "bitcast") {
            if (e.templ->args.size() != 1) fail(e.span, "`bitcast` expects one type argument");
            target = resolve_type(e.templ->args[0]);
            if (e.args.size() != 1) fail(e.span, fmt::format("`bitcast` expects 1 argument, found {}", e.args.size()));
            Expr& a = *e.args[0];
            // A bit pattern exists only for a concrete type, so in bitcast<f32>(1) the 1 becomes
            // an i32 first.
            concretize(a);
            const Type from = ty(a.type);
            const Type to = ty(target);
            // A scalar counts as one component, so the test allows a scalar to a scalar or a
            // vector to a vector of the same size.
            const auto width = [](const Type& t) { return t.kind == Type::Kind::Vector ? t.n : 1u; };
            if (!is_numeric_like(a.type) || !is_numeric_like(target) || width(from) != width(to))
                fail(e.span, fmt::format("cannot bitcast `{}` to `{}`", tname(a.type), tname(target)));
            e.call = Expr::CallKind::Bitcast;
            return e.type = target;
        }
        // Any other name with template arguments is read as a type to construct, such as vec3<f32>
        // or array<u32, 4>.
        target = resolve_type(*e.templ);
    } else {
        // Type names written without template arguments.
        auto it = globals_.find(n);
        const bool user_type = it != globals_.end();
        // Names that leave the element type open, to be worked out from the arguments below.
        static const std::set<std::string, std::less<>> inferred = {"vec2", "vec3", "vec4", "array", "mat2x2", "mat2x3", "mat2x4",
                                                                    "mat3x2", "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4"};
        // User declarations come first and so hide predeclared names. The length tests pick out
        // the short forms: vec3f has 5 letters and mat4x4f has 7, while vec3 and mat4x4 have one
        // fewer and belong to the inferred set.
        if (user_type || (!inferred.count(n) && (n == "bool" || n == "i32" || n == "u32" || n == "f32" || n == "f16" ||
                                                  (n.size() == 5 && n.compare(0, 3, "vec") == 0) ||
                                                  (n.size() == 7 && n.compare(0, 3, "mat") == 0)))) {
            TypeRef r;
            r.span = e.span;
            r.name = n;
            target = resolve_type(r);
        } else if (inferred.count(n)) {
            // Inferred element type: from the arguments.
            // Without arguments: the zero value of the abstract type.
            if (e.args.empty() && n == "array") fail(e.span, "`array()` needs template arguments or values");
            std::optional<TypeId> elem;
            // With nothing to infer from, vectors start from abstract integers and matrices from
            // abstract floats; both can still adapt to their use.
            if (e.args.empty()) elem = t_.scalar(n[0] == 'v' ? Scalar::AbstractInt : Scalar::AbstractFloat);
            for (ExprPtr& a : e.args) {
                TypeId s = a->type;
                // For vectors and matrices the element type of each argument counts, so scalars
                // and smaller vectors can be mixed. An array compares the whole type of each
                // argument.
                if (n != "array") {
                    const Type at = ty(s);
                    if (at.kind != Type::Kind::Scalar && at.kind != Type::Kind::Vector && at.kind != Type::Kind::Matrix)
                        fail(a->span, fmt::format("`{}` cannot take `{}`", n, tname(s)));
                    s = t_.scalar(at.scalar);
                }
                // Narrows step by step to one common type. For vec3(1, x, 3) with x an f32, it
                // starts as an abstract integer, becomes f32 at x and stays so.
                elem = elem ? unify(*elem, s) : std::optional<TypeId>(s);
                if (!elem) fail(a->span, fmt::format("`{}` arguments have different types", n));
            }
            if (n == "array") {
                // The length is the number of arguments, which the check above keeps from being
                // zero.
                target = t_.array(*elem, static_cast<std::uint32_t>(e.args.size()));
            } else if (n[0] == 'v') {
                const auto size = static_cast<std::uint32_t>(n[3] - '0');
                // A vector of the same size is taken with its own type, a plain copy; otherwise
                // the arguments are joined or a single scalar is repeated.
                if (e.args.size() == 1 && ty(e.args[0]->type).kind == Type::Kind::Vector && ty(e.args[0]->type).n == size)
                    target = e.args[0]->type;
                else
                    target = t_.vec(size, ty(*elem).scalar);
            } else {
                Scalar s = ty(*elem).scalar;
                // Matrices hold floats, so mat2x2(1, 0, 0, 1) is built from abstract floats
                // although all its arguments are integers.
                if (s == Scalar::AbstractInt) s = Scalar::AbstractFloat;
                // Columns come first in the name: mat3x2 has its 3 at position 3 and its 2 rows at
                // position 5.
                target = t_.mat(static_cast<std::uint32_t>(n[3] - '0'), static_cast<std::uint32_t>(n[5] - '0'), s);
            }
        } else {
            // Built-in functions are tried last, after user declarations and type names, so a user
            // function of the same name wins.
            if (check_builtin(e)) {
                if (const_context_ && e.name.compare(0, 7, "texture") == 0)
                    fail(e.span, fmt::format("`{}` cannot be called in a constant expression", e.name));
                return e.type;
            }
            fail(e.span, fmt::format("unknown function `{}`", n));
        }
    }
    // Construction of `target`.
    const Type T = ty(target);
    // Set for all constructions; the scalar and vector cases below change it to Convert when the
    // argument's value really has to be converted.
    e.call = Expr::CallKind::Construct;
    e.type = target;
    const std::string tn = tname(target);
    if (e.args.empty()) {
        // No arguments means the zero value, which exists for constructible types.
        if (!t_.is_constructible(target)) fail(e.span, fmt::format("`{}` cannot be constructed", tn));
        return target;
    }
    switch (T.kind) {
    case Type::Kind::Scalar: {
        if (e.args.size() != 1) fail(e.span, fmt::format("`{}` expects 1 argument, found {}", tn, e.args.size()));
        Expr& a = *e.args[0];
        if (!t_.is_scalar(a.type)) fail(a.span, fmt::format("cannot convert `{}` to `{}`", tname(a.type), tn));
        // Where an implicit conversion exists, as for f32(1), the argument itself takes the target
        // type. For f32(i) with i an i32 there is none, so the node becomes an explicit
        // conversion.
        if (convertible(a.type, target)) {
            convert(a, target, "value");
        } else {
            // An abstract argument needs a definite source type first: in i32(1.5) the literal
            // turns into an f32 and is then converted.
            concretize(a);
            if (a.type != target) e.call = Expr::CallKind::Convert;
        }
        return target;
    }
    case Type::Kind::Vector: {
        if (e.args.size() == 1 && is_kind(e.args[0]->type, Type::Kind::Vector)) {
            Expr& a = *e.args[0];
            // Converting between vectors changes the element type, not the size; a shorter or
            // longer one is refused here.
            if (ty(a.type).n != T.n) fail(a.span, fmt::format("cannot convert `{}` to `{}`", tname(a.type), tn));
            if (convertible(a.type, target)) convert(a, target, "value");
            else {
                concretize(a);
                if (a.type != target) e.call = Expr::CallKind::Convert;
            }
            return target;
        }
        // Counts components, not arguments: vec4<f32>(v, 1, 2) with v a vec2 gives 2 + 1 + 1 = 4.
        std::uint32_t comps = 0;
        for (ExprPtr& a : e.args) {
            const Type at = ty(a->type);
            if (at.kind == Type::Kind::Scalar) {
                convert(*a, t_.scalar(T.scalar), fmt::format("component of `{}`", tn));
                comps += 1;
            } else if (at.kind == Type::Kind::Vector) {
                convert(*a, t_.vec(at.n, T.scalar), fmt::format("component of `{}`", tn));
                comps += at.n;
            } else {
                fail(a->span, fmt::format("`{}` cannot be a component of `{}`", tname(a->type), tn));
            }
        }
        // One scalar fills the whole vector, so this return has to come before the count is
        // compared with the size.
        if (e.args.size() == 1 && comps == 1) return target;  // splat
        if (comps != T.n) fail(e.span, fmt::format("`{}` needs {} components, found {}", tn, T.n, comps));
        return target;
    }
    case Type::Kind::Matrix: {
        if (e.args.size() == 1 && is_kind(e.args[0]->type, Type::Kind::Matrix)) {
            // A matrix argument goes through convert alone; there is no explicit conversion for it
            // as there is for vectors.
            convert(*e.args[0], target, "value");
            return target;
        }
        const TypeId col = t_.vec(T.rows, T.scalar);
        const TypeId sc = t_.scalar(T.scalar);
        // Either whole columns or single elements: mat3x2 takes 3 vec2 values or 6 scalars. With
        // at least 2 rows the two counts cannot coincide, so the number of arguments decides which
        // is meant.
        if (e.args.size() == T.n) {
            for (ExprPtr& a : e.args) convert(*a, col, fmt::format("column of `{}`", tn));
        } else if (e.args.size() == T.n * T.rows) {
            for (ExprPtr& a : e.args) convert(*a, sc, fmt::format("element of `{}`", tn));
        } else {
            fail(e.span, fmt::format("`{}` needs {} columns or {} values, found {} arguments", tn, T.n, T.n * T.rows, e.args.size()));
        }
        return target;
    }
    case Type::Kind::Array: {
        // Arrays have to be given in full; missing elements are not filled with zeros. The empty
        // form was handled above.
        if (e.args.size() != T.count) fail(e.span, fmt::format("`{}` needs {} elements, found {}", tn, T.count, e.args.size()));
        for (ExprPtr& a : e.args) convert(*a, T.elem, fmt::format("element of `{}`", tn));
        return target;
    }
    case Type::Kind::Struct: {
        if (e.args.size() != T.fields.size())
            fail(e.span, fmt::format("`{}` has {} members, found {} arguments", tn, T.fields.size(), e.args.size()));
        // Arguments match members by position in declaration order, so reordering a struct's
        // members changes what existing constructor calls mean.
        for (std::size_t i = 0; i < e.args.size(); ++i)
            convert(*e.args[i], T.fields[i].type, fmt::format("member `{}` of `{}`", T.fields[i].name, tn));
        return target;
    }
    default:
        fail(e.span, fmt::format("`{}` cannot be constructed", tn));
    }
}


}  // namespace wgsl::detail
