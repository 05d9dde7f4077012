// Type rules of WGSL's built-in functions (the subset shaders use).
#include "wgsl/checker.hpp"

#include <algorithm>

namespace wgsl::detail {

namespace {

// Decides whether a call names a built-in function and, if so, checks its arguments and works out
// the type of its result. A name is looked up in a table that gives it a family, and one switch
// holds the typing rule for each family; texture functions leave the switch for a second part that
// reads their arguments one after another. Argument types must be known beforehand, since the
// rules start from them, and arguments are converted in place once the common type is settled.
// Stage limits are noted against the current function instead of being judged here, and the
// structs that `modf` and `frexp` return are kept by name for reuse.
enum class Family {
    FloatUnary, Derivative, NumericUnary, FloatBinary, NumericBinary, FloatTernary, Clamp, Mix,
    Dot, Cross, Length, Distance, Normalize, Reflect, Refract, FaceForward, AllAny, Select,
    Transpose, Determinant, IntUnary, ExtractBits, InsertBits, Ldexp, Pack, Unpack, PackBytes, UnpackBytes,
    DotBytes, ArrayLength, Barrier, UniformLoad, Split, Texture, Unsupported
};

// Built on the first call and shared from then on. A new built-in needs an entry here and a rule
// in check_builtin for its family; without the entry the call is not taken for a built-in at all.
const std::map<std::string, Family, std::less<>>& families() {
    static const std::map<std::string, Family, std::less<>> table = [] {
        std::map<std::string, Family, std::less<>> t;
        for (const char* n : {"acos", "acosh", "asin", "asinh", "atan", "atanh", "ceil", "cos", "cosh", "degrees", "exp",
                              "exp2", "floor", "fract", "inverseSqrt", "log", "log2", "quantizeToF16", "radians", "round",
                              "saturate", "sin", "sinh", "sqrt", "tan", "tanh", "trunc"})
            t[n] = Family::FloatUnary;
        for (const char* n : {"dpdx", "dpdxCoarse", "dpdxFine", "dpdy", "dpdyCoarse", "dpdyFine", "fwidth", "fwidthCoarse", "fwidthFine"})
            t[n] = Family::Derivative;
        t["abs"] = t["sign"] = Family::NumericUnary;
        t["atan2"] = t["pow"] = t["step"] = Family::FloatBinary;
        t["min"] = t["max"] = Family::NumericBinary;
        t["smoothstep"] = t["fma"] = Family::FloatTernary;
        t["clamp"] = Family::Clamp;
        t["mix"] = Family::Mix;
        t["dot"] = Family::Dot;
        t["cross"] = Family::Cross;
        t["length"] = Family::Length;
        t["distance"] = Family::Distance;
        t["normalize"] = Family::Normalize;
        t["reflect"] = Family::Reflect;
        t["refract"] = Family::Refract;
        t["faceForward"] = Family::FaceForward;
        t["all"] = t["any"] = Family::AllAny;
        t["select"] = Family::Select;
        t["transpose"] = Family::Transpose;
        t["determinant"] = Family::Determinant;
        for (const char* n : {"countOneBits", "reverseBits", "firstLeadingBit", "firstTrailingBit", "countLeadingZeros", "countTrailingZeros"})
            t[n] = Family::IntUnary;
        t["extractBits"] = Family::ExtractBits;
        t["insertBits"] = Family::InsertBits;
        t["ldexp"] = Family::Ldexp;
        for (const char* n : {"pack4x8snorm", "pack4x8unorm", "pack2x16snorm", "pack2x16unorm", "pack2x16float"}) t[n] = Family::Pack;
        for (const char* n : {"unpack4x8snorm", "unpack4x8unorm", "unpack2x16snorm", "unpack2x16unorm", "unpack2x16float"}) t[n] = Family::Unpack;
        for (const char* n : {"pack4xI8", "pack4xU8", "pack4xI8Clamp", "pack4xU8Clamp"}) t[n] = Family::PackBytes;
        t["unpack4xI8"] = t["unpack4xU8"] = Family::UnpackBytes;
        t["dot4I8Packed"] = t["dot4U8Packed"] = Family::DotBytes;
        t["workgroupUniformLoad"] = Family::UniformLoad;
        t["modf"] = t["frexp"] = Family::Split;
        t["arrayLength"] = Family::ArrayLength;
        t["workgroupBarrier"] = t["storageBarrier"] = t["textureBarrier"] = Family::Barrier;
        for (const char* n : {"textureSample", "textureSampleBias", "textureSampleLevel", "textureSampleGrad", "textureSampleCompare",
                              "textureSampleCompareLevel", "textureSampleBaseClampToEdge", "textureLoad", "textureStore",
                              "textureDimensions", "textureNumLayers", "textureNumLevels", "textureNumSamples", "textureGather",
                              "textureGatherCompare"})
            t[n] = Family::Texture;
        // These names are listed only so that check_builtin can say they are not supported. Left
        // out, they would make it return false like a name it has never heard of.
        for (const char* n : {"atomicLoad", "atomicStore", "atomicAdd", "atomicSub", "atomicMax", "atomicMin",
                              "atomicAnd", "atomicOr", "atomicXor", "atomicExchange", "atomicCompareExchangeWeak",
                              "subgroupAdd", "subgroupBallot", "subgroupBroadcast"})
            t[n] = Family::Unsupported;
        return t;
    }();
    return table;
}

}  // namespace

// Returns the struct type registered under this name, laying it out on first use. On a later call
// the fields passed in are ignored, so a name must always stand for the same fields. Reusing the
// entry gives two calls such as `modf(a)` and `modf(b)` on f32 values the same TypeId.
TypeId Checker::result_struct(const std::string& name, std::initializer_list<std::pair<const char*, TypeId>> fields) {
    if (auto it = result_structs_.find(name); it != result_structs_.end()) return it->second;
    Type st;
    st.kind = Type::Kind::Struct;
    st.name = name;
    std::uint32_t offset = 0, align = 1;
    for (const auto& [field, type] : fields) {
        StructField f;
        f.name = field;
        f.type = type;
        f.align = t_.align_of(type);
        f.size = t_.size_of(type);
        // Each field starts at the next multiple of its own alignment. For `frexp` on a vec3,
        // where WGSL gives vec3 alignment 16 and size 12, `fract` sits at 0 and ends at 12, so
        // `exp` moves up to 16 and ends at 28.
        f.offset = offset = round_up(f.align, offset);
        offset += f.size;
        align = std::max(align, f.align);
        st.fields.push_back(f);
    }
    st.struct_align = align;
    // The size is padded to the strictest field alignment, so the vec3 case above goes from 28 to
    // 32, while two f32 fields need no padding and stay at 8.
    st.struct_size = round_up(align, offset);
    return result_structs_[name] = t_.add_struct(std::move(st));
}

// Returns false, with the expression untouched, when the name is not in the table, which leaves
// the caller free to resolve it otherwise. On true, e.type holds the result type and e.call marks
// a built-in. A broken rule goes to `fail`, which must not return: the code after each check
// relies on the check having held.
bool Checker::check_builtin(Expr& e) {
    auto it = families().find(e.name);
    if (it == families().end()) return false;
    const Family fam = it->second;
    const std::string& n = e.name;
    auto& args = e.args;
    if (fam == Family::Unsupported) fail(e.span, fmt::format("built-in function `{}` is not supported", n));
    // Has to run before a rule indexes `args`, because the helpers below do not check bounds.
    auto count = [&](std::size_t want) {
        if (args.size() != want)
            fail(e.span, fmt::format("`{}` expects {} argument{}, found {}", n, want, want == 1 ? "" : "s", args.size()));
    };
    // All arguments to one common type.
    auto common = [&](std::size_t from, std::size_t to) -> TypeId {
        // Folds the types of arguments `from` up to but not including `to` into one, starting with
        // the first, so the range must hold at least one argument. Nothing is converted yet;
        // callers do that with to_all after they have accepted or adjusted the type.
        std::optional<TypeId> t = args[from]->type;
        for (std::size_t i = from + 1; i < to; ++i) {
            t = unify(*t, args[i]->type);
            if (!t) fail(args[i]->span, fmt::format("arguments of `{}` must have the same type: `{}` and `{}`", n, tname(args[from]->type), tname(args[i]->type)));
        }
        return *t;
    };
    // Lets whole-number literals stand where floats are wanted: in `sqrt(2)` the argument is an
    // abstract integer and is treated as an abstract float. Vectors keep their width. An i32 or
    // u32 value is not abstract and so is refused.
    auto float_type = [&](TypeId t, Span span, bool vector_only = false) -> TypeId {
        if (t_.scalar_of(t) == Scalar::AbstractInt && is_integer_like(t)) t = t_.with_scalar(t, Scalar::AbstractFloat);
        if (!is_float_like(t) || (vector_only && !is_kind(t, Type::Kind::Vector)))
            fail(span, fmt::format("`{}` expects {}, found `{}`", n, vector_only ? "a vector of f32" : "f32 or a vector of f32", tname(t)));
        return t;
    };
    // Converts the arguments in place, so a literal takes on the type of its neighbours: in
    // `max(1, x)` with x a u32, the 1 becomes u32. Indices count from 0 but the message counts
    // from 1.
    auto to_all = [&](TypeId t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) convert(*args[i], t, fmt::format("argument {} of `{}`", i + 1, n));
    };
    // Records only the first use in each function, so a later report points at that one. Outside a
    // function fn_ is null and nothing is recorded.
    auto needs_fragment = [&] {
        if (fn_ && !fragment_only_.count(fn_)) fragment_only_[fn_] = StageUse{e.span, fmt::format("`{}`", n)};
    };
    auto needs_compute = [&] {
        if (fn_ && !compute_only_.count(fn_)) compute_only_[fn_] = StageUse{e.span, fmt::format("`{}`", n)};
    };
    e.call = Expr::CallKind::Builtin;
    switch (fam) {
    case Family::FloatUnary:
    case Family::Derivative: {
        count(1);
        TypeId t = float_type(args[0]->type, args[0]->span);
        if (fam == Family::Derivative) {
            needs_fragment();
            // Derivatives exist for f32 alone in WGSL, so `dpdx(1.0)` must become f32 here,
            // whereas `sin(1.0)` may stay abstract.
            if (t_.is_abstract(t)) t = t_.concrete(t);
        }
        to_all(t, 0, 1);
        // The comma operator binds last: the type is stored first and the function then returns
        // true. The rules below end the same way.
        return e.type = t, true;
    }
    case Family::NumericUnary: {
        count(1);
        const TypeId t = args[0]->type;
        if (!is_numeric_like(t)) fail(args[0]->span, fmt::format("`{}` expects a number or a vector of numbers, found `{}`", n, tname(t)));
        if (n == "sign" && t_.scalar_of(t) == Scalar::U32) fail(args[0]->span, "`sign` does not take `u32`");
        // The result has the argument's own type, so no conversion is needed, and `abs(-1)` stays
        // abstract and can still become i32 or f32 where it is used.
        return e.type = t, true;
    }
    case Family::FloatBinary:
    case Family::FloatTernary: {
        const std::size_t k = fam == Family::FloatBinary ? 2 : 3;
        count(k);
        // The order matters for mixed literals: `pow(2, 0.5)` unifies to an abstract float at
        // once, while `pow(2, 3)` unifies to an abstract integer that float_type then turns into a
        // float.
        const TypeId t = float_type(common(0, k), e.span);
        to_all(t, 0, k);
        return e.type = t, true;
    }
    case Family::NumericBinary:
    case Family::Clamp: {
        const std::size_t k = fam == Family::Clamp ? 3 : 2;
        count(k);
        const TypeId t = common(0, k);
        if (!is_numeric_like(t)) fail(e.span, fmt::format("`{}` expects numbers or vectors of numbers, found `{}`", n, tname(t)));
        to_all(t, 0, k);
        return e.type = t, true;
    }
    case Family::Mix: {
        count(3);
        const TypeId t = float_type(common(0, 2), e.span);
        TypeId third = args[2]->type;
        // With vector operands the third argument may be a single scalar, which takes the vector's
        // element type. If the vectors are still abstract but the scalar is not, F32 is the
        // target, since a concrete value cannot go back to an abstract type.
        if (is_kind(t, Type::Kind::Vector) && t_.is_scalar(third)) to_all(t_.scalar(ty(t).scalar == Scalar::AbstractFloat && !t_.is_abstract(third) ? Scalar::F32 : ty(t).scalar), 2, 3);
        else to_all(t, 2, 3);
        // Reads the third argument's type after the conversion above. In `mix(vec3(0.0),
        // vec3(1.0), x)` with x an f32, the vectors are abstract and x is concrete, so both
        // vectors and the result become vec3<f32>.
        if (t_.is_abstract(t) && !t_.is_abstract(args[2]->type)) {
            const TypeId c = t_.with_scalar(t, Scalar::F32);
            to_all(c, 0, 2);
            return e.type = c, true;
        }
        to_all(t, 0, 2);
        return e.type = t, true;
    }
    case Family::Dot: {
        count(2);
        const TypeId t = common(0, 2);
        if (!is_kind(t, Type::Kind::Vector) || ty(t).scalar == Scalar::Bool) fail(e.span, fmt::format("`dot` expects two numeric vectors, found `{}`", tname(t)));
        to_all(t, 0, 2);
        // The result is one element, so two vec3<i32> give an i32.
        return e.type = t_.scalar(ty(t).scalar), true;
    }
    case Family::Cross: {
        count(2);
        const TypeId t = float_type(common(0, 2), e.span, true);
        if (ty(t).n != 3) fail(e.span, fmt::format("`cross` expects `vec3<f32>`, found `{}`", tname(t)));
        to_all(t, 0, 2);
        return e.type = t, true;
    }
    case Family::Length:
    case Family::Distance:
    case Family::Normalize: {
        const std::size_t k = fam == Family::Distance ? 2 : 1;
        count(k);
        const TypeId t = float_type(common(0, k), e.span, fam == Family::Normalize);
        to_all(t, 0, k);
        // Length and distance also accept plain scalars and reduce to the element type, while
        // normalize demands a vector and returns the same one.
        return e.type = fam == Family::Normalize ? t : t_.scalar(ty(t).scalar), true;
    }
    case Family::Reflect:
    case Family::FaceForward: {
        const std::size_t k = fam == Family::Reflect ? 2 : 3;
        count(k);
        const TypeId t = float_type(common(0, k), e.span, true);
        to_all(t, 0, k);
        return e.type = t, true;
    }
    case Family::Refract: {
        count(3);
        const TypeId t = float_type(common(0, 2), e.span, true);
        to_all(t, 0, 2);
        // The ratio of refractive indices is a scalar even though the other two are vectors, so it
        // stays out of `common` and takes their element type.
        convert(*args[2], t_.scalar(ty(t).scalar), "argument 3 of `refract`");
        return e.type = t, true;
    }
    case Family::AllAny: {
        count(1);
        const TypeId t = args[0]->type;
        // Arrays are ruled out separately, because a matching scalar type alone does not show that
        // the argument is a scalar or a vector.
        if (t_.scalar_of(t) != Scalar::Bool || is_kind(t, Type::Kind::Array))
            fail(args[0]->span, fmt::format("`{}` expects `bool` or a vector of `bool`, found `{}`", n, tname(t)));
        return e.type = boolean(), true;
    }
    case Family::Select: {
        count(3);
        const TypeId t = common(0, 2);
        const TypeId c = args[2]->type;
        if (!(t_.is_scalar(t) || is_kind(t, Type::Kind::Vector))) fail(e.span, fmt::format("`select` expects scalars or vectors, found `{}`", tname(t)));
        // A single bool picks one whole value and suits scalars and vectors alike. A vector of
        // bool picks element by element, so the values must then be vectors of the same width: a
        // vec3<bool> goes with vec3<f32>, not with vec2<f32> or f32.
        const bool ok = c == boolean() || (is_kind(c, Type::Kind::Vector) && ty(c).scalar == Scalar::Bool && is_kind(t, Type::Kind::Vector) && ty(c).n == ty(t).n);
        if (!ok) fail(args[2]->span, fmt::format("`select` condition must be `bool` or a matching vector of `bool`, found `{}`", tname(c)));
        to_all(t, 0, 2);
        return e.type = t, true;
    }
    case Family::Transpose:
    case Family::Determinant: {
        count(1);
        const TypeId t = args[0]->type;
        if (!is_kind(t, Type::Kind::Matrix)) fail(args[0]->span, fmt::format("`{}` expects a matrix, found `{}`", n, tname(t)));
        if (fam == Family::Determinant) {
            if (ty(t).n != ty(t).rows) fail(args[0]->span, "`determinant` expects a square matrix");
            return e.type = t_.scalar(ty(t).scalar), true;
        }
        // The two sizes trade places, so a mat2x3<f32> gives a mat3x2<f32>.
        return e.type = t_.mat(ty(t).rows, ty(t).n, ty(t).scalar), true;
    }
    case Family::IntUnary: {
        count(1);
        TypeId t = args[0]->type;
        if (!is_integer_like(t)) fail(args[0]->span, fmt::format("`{}` expects an integer or a vector of integers, found `{}`", n, tname(t)));
        // These functions work on the bits of a 32-bit value, so a literal must settle on a width
        // first: `countOneBits(7)` takes an i32.
        if (t_.is_abstract(t)) {
            t = t_.concrete(t);
            to_all(t, 0, 1);
        }
        return e.type = t, true;
    }
    case Family::ExtractBits:
    case Family::InsertBits: {
        const std::size_t k = fam == Family::ExtractBits ? 3 : 4;
        count(k);
        // The leading arguments hold the bits and share one integer type: one for `extractBits`,
        // two for `insertBits`. The remaining two, offset and count, are always u32, whatever the
        // type of the values.
        const std::size_t vals = fam == Family::ExtractBits ? 1 : 2;
        TypeId t = common(0, vals);
        if (!is_integer_like(t)) fail(e.span, fmt::format("`{}` expects integers, found `{}`", n, tname(t)));
        t = t_.concrete(t);
        to_all(t, 0, vals);
        to_all(u32(), vals, k);
        return e.type = t, true;
    }
    case Family::Ldexp: {
        count(2);
        const TypeId t = float_type(args[0]->type, args[0]->span);
        // Both arguments are abstract or neither is. In `ldexp(1.0, i)` with i an i32, the 1.0
        // becomes f32; in `ldexp(1.0, 2)` both stay abstract, and the exponent is held to an
        // abstract integer.
        const TypeId c = t_.is_abstract(t) && !t_.is_abstract(args[1]->type) ? t_.concrete(t) : t;
        to_all(c, 0, 1);
        // The exponent copies the shape of the first argument, so a vec3<f32> needs a vec3<i32>.
        convert(*args[1], t_.with_scalar(c, t_.is_abstract(c) ? Scalar::AbstractInt : Scalar::I32), "argument 2 of `ldexp`");
        return e.type = c, true;
    }
    case Family::Pack: {
        count(1);
        // The fifth character of the name gives the width: `pack4x8snorm` takes a vec4<f32>,
        // `pack2x16float` a vec2<f32>. A new name in this family must follow the same pattern. The
        // later families read a character of the name in the same way, with the index shifted for
        // the longer `unpack`.
        const std::uint32_t size = n[4] == '4' ? 4 : 2;
        convert(*args[0], t_.vec(size, Scalar::F32), fmt::format("argument 1 of `{}`", n));
        return e.type = u32(), true;
    }
    case Family::Unpack: {
        count(1);
        convert(*args[0], u32(), fmt::format("argument 1 of `{}`", n));
        return e.type = t_.vec(n[6] == '4' ? 4 : 2, Scalar::F32), true;
    }
    case Family::ArrayLength: {
        count(1);
        const TypeId t = args[0]->type;
        // The second test reads the pointer's target type, so it may only run once the first has
        // shown a pointer. An array of fixed size is refused.
        if (!is_kind(t, Type::Kind::Pointer) || !is_kind(ty(t).elem, Type::Kind::RuntimeArray))
            fail(args[0]->span, fmt::format("`arrayLength` expects a pointer to a runtime-sized array, found `{}`", tname(t)));
        return e.type = u32(), true;
    }
    case Family::Barrier: {
        count(0);
        needs_compute();
        return e.type = t_.void_type(), true;
    }
    case Family::UniformLoad: {
        count(1);
        const TypeId t = args[0]->type;
        if (!is_kind(t, Type::Kind::Pointer) || ty(t).space != AddressSpace::Workgroup)
            fail(args[0]->span, fmt::format("`workgroupUniformLoad` expects a pointer into `workgroup` memory, found `{}`", tname(t)));
        needs_compute();
        // The call yields the value pointed at, not the pointer.
        return e.type = ty(t).elem, true;
    }
    case Family::Split: {
        // The result struct of WGSL's own naming, one per argument type.
        count(1);
        TypeId t = float_type(args[0]->type, args[0]->span);
        if (t_.is_abstract(t)) t = t_.concrete(t);
        to_all(t, 0, 1);
        const bool vector = is_kind(t, Type::Kind::Vector);
        // Gives names such as `__modf_result_f32` and `__frexp_result_vec3_f32`. WGSL forbids user
        // identifiers that start with two underscores, so no shader struct can share the name. It
        // holds both the function and the argument type, as result_struct needs to tell the
        // layouts apart.
        const std::string name = fmt::format("__{}_result_{}", n, vector ? fmt::format("vec{}_f32", ty(t).n) : "f32");
        const bool is_modf = n == "modf";
        // The second field differs: `modf` has `whole` in the argument's type, `frexp` has `exp`
        // as i32 of the same width, so a vec2<f32> gives a vec2<i32>.
        return e.type = result_struct(name, {{"fract", t}, {is_modf ? "whole" : "exp", is_modf ? t : t_.with_scalar(t, Scalar::I32)}}), true;
    }
    case Family::PackBytes: {
        count(1);
        convert(*args[0], t_.vec(4, n[6] == 'I' ? Scalar::I32 : Scalar::U32), fmt::format("argument 1 of `{}`", n));
        return e.type = u32(), true;
    }
    case Family::UnpackBytes: {
        count(1);
        convert(*args[0], u32(), fmt::format("argument 1 of `{}`", n));
        return e.type = t_.vec(4, n[8] == 'I' ? Scalar::I32 : Scalar::U32), true;
    }
    case Family::DotBytes: {
        count(2);
        to_all(u32(), 0, 2);
        return e.type = n[4] == 'I' ? i32() : u32(), true;
    }
    case Family::Texture:
    case Family::Unsupported:
        // Only texture functions get here, as unsupported names have already failed at the top.
        break;
    }

    // ---- textures ----
    std::size_t i = 0;
    // Takes the next argument and moves the shared position `i` on. The helpers below all draw
    // from it, so the order in which a rule calls them is the argument order it accepts, and
    // swapping two calls changes the signature.
    auto arg = [&](const char* what) -> Expr& {
        if (i >= args.size()) fail(e.span, fmt::format("`{}` is missing its {} argument", n, what));
        return *args[i++];
    };
    const bool gather = n == "textureGather";
    std::optional<std::size_t> component_arg;
    // `textureGather` has two forms: a depth texture comes first, while for other textures a
    // component number precedes the texture. The type of the first argument tells them apart, so
    // `textureGather(t, s, uv)` on a colour texture fails here for want of a component.
    if (gather && !args.empty() && !is_kind(args[0]->type, Type::Kind::DepthTexture)) {
        Expr& c = arg("component");
        if (!is_integer_like(c.type) || !t_.is_scalar(c.type)) fail(c.span, "`textureGather` component must be an integer");
        concretize(c);
        // The component must be known at compile time, so an expression that eval cannot reduce to
        // a value is refused along with numbers outside 0 to 3.
        auto v = eval(c);
        if (!v || v->i < 0 || v->i > 3) fail(c.span, "`textureGather` component must be a constant from 0 to 3");
        component_arg = 0;
    }
    Expr& tex = arg("texture");
    const TypeId tt = tex.type;
    // An argument without a type has nothing to look up, so it counts as void and gets the
    // ordinary message that a texture was expected.
    const Type::Kind tk = tt == kNoType ? Type::Kind::Void : ty(tt).kind;
    const bool depth = tk == Type::Kind::DepthTexture;
    const bool sampled = tk == Type::Kind::Texture || depth;
    const bool storage = tk == Type::Kind::StorageTexture;
    if (!sampled && !storage) fail(tex.span, fmt::format("`{}` expects a texture, found `{}`", n, tname(tt)));
    const Type T = ty(tt);
    const bool arrayed = T.dim == TexDim::D2Array || T.dim == TexDim::CubeArray;
    // Counts the coordinates alone. A cube is addressed by a direction and so needs three, and an
    // array's layer is a separate argument, so a 2-D array still has two and a cube array three.
    const std::uint32_t dims = T.dim == TexDim::D1 ? 1 : (T.dim == TexDim::D3 || T.dim == TexDim::Cube || T.dim == TexDim::CubeArray) ? 3 : 2;
    const TypeId float_coords = dims == 1 ? f32() : t_.vec(dims, Scalar::F32);
    // Texel coordinates may be i32 or u32, so unlike `coords` this checks the shape and keeps the
    // type instead of converting to a fixed one.
    auto int_coords = [&](Expr& c) {
        const bool ok = is_integer_like(c.type) && (dims == 1 ? t_.is_scalar(c.type) : is_kind(c.type, Type::Kind::Vector) && ty(c.type).n == dims);
        if (!ok) fail(c.span, fmt::format("`{}` coordinates must be {} of `i32` or `u32`, found `{}`", n, dims == 1 ? "one" : fmt::format("a vec{}", dims), tname(c.type)));
        concretize(c);
    };
    auto int_scalar = [&](Expr& c, const char* what) {
        if (!is_integer_like(c.type) || !t_.is_scalar(c.type)) fail(c.span, fmt::format("`{}` {} must be `i32` or `u32`, found `{}`", n, what, tname(c.type)));
        concretize(c);
    };
    auto sampler = [&](bool comparison) {
        Expr& s = arg("sampler");
        const Type::Kind want = comparison ? Type::Kind::ComparisonSampler : Type::Kind::Sampler;
        if (!is_kind(s.type, want)) fail(s.span, fmt::format("`{}` expects a `{}`, found `{}`", n, comparison ? "sampler_comparison" : "sampler", tname(s.type)));
    };
    auto coords = [&] { convert(arg("coordinates"), float_coords, fmt::format("coordinates of `{}`", n)); };
    // Takes an argument only for array textures; for others the next argument is left for the
    // following step.
    auto layer = [&] {
        if (arrayed) int_scalar(arg("array index"), "array index");
    };
    // The offset is optional and comes last, so whatever is left at this point is taken as one.
    // After that, `done` rejects anything further.
    auto offset = [&] {
        if (i < args.size()) {
            Expr& o = *args[i++];
            if (T.dim == TexDim::Cube || T.dim == TexDim::CubeArray) fail(o.span, "cube textures take no offset");
            convert(o, t_.vec(dims, Scalar::I32), fmt::format("offset of `{}`", n));
        }
    };
    auto done = [&] {
        // `i` never passes the end of the list, so when the two differ args[i] exists and is the
        // first surplus argument.
        if (i != args.size()) fail(args[i]->span, fmt::format("`{}` takes no argument here", n));
    };
    // Depth textures yield a single f32, others four elements of the texture's own scalar type.
    const TypeId sampled_result = depth ? f32() : t_.vec(4, T.scalar);
    // Gathers read integer textures too; sampling filters, so it needs floats.
    auto need_sampled = [&](bool floats_only) {
        if (floats_only && !depth && T.scalar != Scalar::F32) fail(tex.span, fmt::format("`{}` needs a float texture, found `{}`", n, tname(tt)));
        if (T.multisampled) fail(tex.span, fmt::format("`{}` cannot sample a multisampled texture", n));
        if (storage) fail(tex.span, fmt::format("`{}` cannot sample a storage texture", n));
    };
    if (n == "textureSample" || n == "textureSampleBias" || n == "textureSampleLevel" || n == "textureSampleGrad") {
        need_sampled(true);
        if (n != "textureSampleLevel") needs_fragment();
        if (depth && (n == "textureSampleBias" || n == "textureSampleGrad")) fail(tex.span, fmt::format("`{}` cannot take a depth texture", n));
        sampler(false);
        coords();
        layer();
        if (n == "textureSampleBias") convert(arg("bias"), f32(), "bias of `textureSampleBias`");
        if (n == "textureSampleLevel") {
            Expr& l = arg("level");
            // WGSL gives depth textures an integer level, while other textures take an f32 that
            // can fall between two levels.
            if (depth) int_scalar(l, "level");
            else convert(l, f32(), "level of `textureSampleLevel`");
        }
        if (n == "textureSampleGrad") {
            convert(arg("ddx"), float_coords, "ddx of `textureSampleGrad`");
            convert(arg("ddy"), float_coords, "ddy of `textureSampleGrad`");
        }
        offset();
        done();
        return e.type = sampled_result, true;
    }
    if (n == "textureSampleCompare" || n == "textureSampleCompareLevel" || n == "textureGatherCompare") {
        if (!depth) fail(tex.span, fmt::format("`{}` needs a depth texture, found `{}`", n, tname(tt)));
        if (T.multisampled) fail(tex.span, fmt::format("`{}` cannot sample a multisampled texture", n));
        // Only this one picks its level from derivatives. The other two do not, so they are left
        // usable in any stage.
        if (n == "textureSampleCompare") needs_fragment();
        sampler(true);
        coords();
        layer();
        convert(arg("depth reference"), f32(), fmt::format("depth reference of `{}`", n));
        offset();
        done();
        // A gather compares four texels and returns each result, while the sampling forms blend
        // them into one f32.
        return e.type = n == "textureGatherCompare" ? t_.vec(4, Scalar::F32) : f32(), true;
    }
    if (gather) {
        need_sampled(false);
        if (T.dim == TexDim::D1 || T.dim == TexDim::D3) fail(tex.span, "`textureGather` needs a 2-D or cube texture");
        sampler(false);
        coords();
        layer();
        offset();
        done();
        return e.type = t_.vec(4, depth ? Scalar::F32 : T.scalar), true;
    }
    if (n == "textureSampleBaseClampToEdge") {
        if (tk != Type::Kind::Texture || T.dim != TexDim::D2 || T.scalar != Scalar::F32) fail(tex.span, "`textureSampleBaseClampToEdge` needs a `texture_2d<f32>`");
        sampler(false);
        coords();
        done();
        return e.type = t_.vec(4, Scalar::F32), true;
    }
    if (n == "textureLoad") {
        int_coords(arg("coordinates"));
        layer();
        // Sampled textures need one more argument: a sample index if multisampled, otherwise a mip
        // level. Storage textures have neither, so for them only the access mode is checked.
        if (sampled) int_scalar(arg(T.multisampled ? "sample index" : "level"), T.multisampled ? "sample index" : "level");
        else if (T.access == Access::Write) fail(tex.span, "`textureLoad` cannot read a write-only storage texture");
        done();
        return e.type = storage ? t_.vec(4, T.scalar) : sampled_result, true;
    }
    if (n == "textureStore") {
        if (!storage || T.access == Access::Read) fail(tex.span, fmt::format("`textureStore` needs a writable storage texture, found `{}`", tname(tt)));
        int_coords(arg("coordinates"));
        layer();
        convert(arg("value"), t_.vec(4, T.scalar), "value of `textureStore`");
        done();
        return e.type = t_.void_type(), true;
    }
    if (n == "textureDimensions") {
        // The level is optional and makes sense only where a texture can have several mip levels.
        if (i < args.size()) {
            if (storage || T.multisampled) fail(args[i]->span, "`textureDimensions` takes no level for this texture");
            int_scalar(*args[i++], "level");
        }
        done();
        // This is not `dims`: a cube takes three coordinates but its faces have just width and
        // height, so cubes and cube arrays give a vec2<u32>. Layers are not included either;
        // `textureNumLayers` reports those.
        const std::uint32_t size = T.dim == TexDim::D1 ? 1 : T.dim == TexDim::D3 ? 3 : 2;
        return e.type = size == 1 ? u32() : t_.vec(size, Scalar::U32), true;
    }
    if (n == "textureNumLayers") {
        if (!arrayed) fail(tex.span, fmt::format("`textureNumLayers` needs an array texture, found `{}`", tname(tt)));
        done();
        return e.type = u32(), true;
    }
    if (n == "textureNumLevels" || n == "textureNumSamples") {
        // One comparison covers both names: `textureNumSamples` fails unless the texture is
        // multisampled, and `textureNumLevels` fails if it is.
        if (storage || (n == "textureNumSamples") != T.multisampled) fail(tex.span, fmt::format("`{}` cannot take `{}`", n, tname(tt)));
        done();
        return e.type = u32(), true;
    }
    (void)component_arg;
    // Reached only if a name is put in the table as a texture function without a branch above. No
    // return follows, so this too depends on `fail` not coming back.
    fail(e.span, fmt::format("built-in function `{}` is not supported", n));
}

}  // namespace wgsl::detail
