// Names in scope and types as written, resolved to the type table.
#include "wgsl/checker.hpp"

namespace wgsl::detail {

namespace {

// Besides being the list of accepted names, these spellings decide the texel's scalar type,
// because `resolve_type` searches them for `uint` and `sint`. A new format has to fit that scheme.
const std::set<std::string, std::less<>> kStorageFormats = {
    "rgba8unorm", "rgba8snorm", "rgba8uint", "rgba8sint", "rgba16uint", "rgba16sint", "rgba16float",
    "r32uint", "r32sint", "r32float", "rg32uint", "rg32sint", "rg32float", "rgba32uint", "rgba32sint",
    "rgba32float", "bgra8unorm"};

}  // namespace

// ---- names -----------------------------------------------------------------

VarDecl* Checker::find_local(const std::string& name) {
    // Goes from the innermost scope outwards, so an inner declaration shadows an outer one of the
    // same name. Null means that no local matches, and the caller may then try the globals.
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
        auto f = it->find(name);
        if (f != it->end()) return f->second;
    }
    return nullptr;
}

void Checker::declare_local(VarDecl& v) {
    // Only the innermost scope is checked: repeating a name there is an error, while shadowing an
    // outer one is allowed. The scope keeps a pointer to `v`, which therefore must outlive it, and
    // at least one scope must be open.
    auto& scope = scopes_.back();
    auto it = scope.find(v.name);
    if (it != scope.end()) {
        fail(v.span, fmt::format("redeclaration of `{}`", v.name),
             fmt::format("previous declaration at line {}:{}", it->second->span.line, it->second->span.column));
    }
    scope[v.name] = &v;
}

// ---- types -----------------------------------------------------------------

TypeId Checker::shallow(TypeId id, Span span) {
    // Applied to each array and pointer type as it is built, so types that grow one level per
    // declaration stop at the limit even though no single declaration is deep. `a1 = array<a0,
    // 1>`, `a2 = array<a1, 1>` and so on end in this error.
    if (ty(id).depth > kDeepestType) fail(span, fmt::format("type nested too deeply: `{}`", tname(id)));
    return id;
}

// Tries the predeclared names first and the module's own structs and aliases last. Element types
// are resolved by recursion, hence the stack check on entry. The code relies on `fail` not
// returning: branches go on as if the tested condition held, and the function ends in a `fail`
// without a return value.
TypeId Checker::resolve_type(const TypeRef& ref) {
    guard_stack(ref.span);
    if (ref.value) fail(ref.span, "expected a type, found an expression");
    const std::string& n = ref.name;
    auto no_args = [&] {
        if (!ref.args.empty()) fail(ref.span, fmt::format("type `{}` takes no template arguments", n));
    };
    auto elem_arg = [&](std::size_t count) -> TypeId {
        if (ref.args.size() != count) fail(ref.span, fmt::format("type `{}` expects {} template argument{}", n, count, count == 1 ? "" : "s"));
        const TypeId e = resolve_type(ref.args[0]);
        return e;
    };
    static const std::map<std::string, Scalar, std::less<>> scalars = {
        {"bool", Scalar::Bool}, {"i32", Scalar::I32}, {"u32", Scalar::U32}, {"f32", Scalar::F32}};
    if (auto it = scalars.find(n); it != scalars.end()) {
        no_args();
        return t_.scalar(it->second);
    }
    // Has to come before the vector and matrix branches, which would otherwise report `vec3h` or
    // `mat4x4h` as unknown types instead of unsupported ones.
    if (n == "f16" || n == "vec2h" || n == "vec3h" || n == "vec4h" || (n.size() == 7 && n.compare(0, 3, "mat") == 0 && n[6] == 'h'))
        fail(ref.span, "f16 is not supported");
    if (n.size() == 4 && n.compare(0, 3, "vec") == 0 && n[3] >= '2' && n[3] <= '4') {
        const TypeId e = elem_arg(1);
        if (!t_.is_scalar(e)) fail(ref.args[0].span, fmt::format("vector element must be a scalar, found `{}`", tname(e)));
        return t_.vec(static_cast<std::uint32_t>(n[3] - '0'), ty(e).scalar);
    }
    if (n.size() == 5 && n.compare(0, 3, "vec") == 0 && n[3] >= '2' && n[3] <= '4') {
        no_args();
        const char s = n[4];
        // The final Bool is only a filler for unknown suffixes; the next line rejects them before
        // it can be used.
        const Scalar sc = s == 'f' ? Scalar::F32 : s == 'i' ? Scalar::I32 : s == 'u' ? Scalar::U32 : Scalar::Bool;
        if (s != 'f' && s != 'i' && s != 'u') fail(ref.span, fmt::format("unknown type `{}`", n));
        return t_.vec(static_cast<std::uint32_t>(n[3] - '0'), sc);
    }
    if ((n.size() == 6 || n.size() == 7) && n.compare(0, 3, "mat") == 0 && n[4] == 'x' && n[3] >= '2' && n[3] <= '4' &&
        n[5] >= '2' && n[5] <= '4') {
        // The first digit is the column count and the second the row count, so `mat2x3f` has 2
        // columns of 3 rows.
        const auto c = static_cast<std::uint32_t>(n[3] - '0');
        const auto r = static_cast<std::uint32_t>(n[5] - '0');
        if (n.size() == 7) {
            if (n[6] != 'f') fail(ref.span, fmt::format("unknown type `{}`", n));
            no_args();
            return t_.mat(c, r);
        }
        const TypeId e = elem_arg(1);
        if (e != f32()) fail(ref.args[0].span, fmt::format("matrix element must be `f32`, found `{}`", tname(e)));
        return t_.mat(c, r);
    }
    if (n == "array") {
        if (ref.args.empty() || ref.args.size() > 2) fail(ref.span, "`array` expects an element type and an optional count");
        const TypeId e = resolve_type(ref.args[0]);
        const Type::Kind ek = ty(e).kind;
        if (ek == Type::Kind::RuntimeArray || (!t_.is_constructible(e) && ek != Type::Kind::Struct))
            fail(ref.args[0].span, fmt::format("`{}` cannot be an array element", tname(e)));
        if (ref.args.size() == 1) return shallow(t_.runtime_array(e), ref.span);
        const TypeRef& count = ref.args[1];
        std::optional<ConstValue> v;
        // The count arrives either as an expression or as a bare name. A name is looked up among
        // the locals before the globals, so a local that shadows a global constant is the one
        // judged, even if that makes the count an error.
        if (count.value) {
            check(*count.value);
            v = eval(*count.value);
        } else if (const VarDecl* local = find_local(count.name)) {
            if (local->kind != VarKind::Const || !local->init) fail(count.span, fmt::format("array count `{}` is not a constant", count.name));
            v = eval(*local->init);
        } else {
            auto it = globals_.find(count.name);
            if (it == globals_.end()) fail(count.span, fmt::format("unknown name `{}` in array count", count.name));
            if (it->second->kind == GlobalDecl::Kind::Override) fail(count.span, "arrays sized by an `override` are not supported");
            if (it->second->kind != GlobalDecl::Kind::Const) fail(count.span, fmt::format("array count `{}` is not a constant", count.name));
            // The constant may be declared further down the module, so it is resolved before its
            // value is read.
            resolve_global(*it->second);
            v = const_value(*it->second);
        }
        if (!v || v->kind != ConstValue::Kind::Int) fail(count.span, "array count must be a constant integer");
        if (v->i <= 0) fail(count.span, fmt::format("array count must be greater than 0, found {}", v->i));
        // Elements are spaced by their size rounded up to their alignment: a `vec3f` has size 12
        // and alignment 16, so its stride is 16.
        const std::uint64_t stride = round_up(t_.align_of(e), t_.size_of(e));
        // The total must fit in 32 bits. 16000000 elements of `vec4f` take 256000000 bytes and
        // pass; 16000000 of those arrays would take 4096000000000000 and fail. Testing the count
        // against 2^24 first keeps the 64-bit product from overflowing for any stride that fits in
        // 32 bits, and the count is already known to be positive when it is cast.
        if (v->i > (1 << 24) || static_cast<std::uint64_t>(v->i) * stride > 0xffffffffu)
            fail(count.span, fmt::format("array count {} is too large", v->i));
        return shallow(t_.array(e, static_cast<std::uint32_t>(v->i)), ref.span);
    }
    if (n == "ptr") {
        if (ref.args.size() < 2 || ref.args.size() > 3) fail(ref.span, "`ptr` expects an address space, a type and an optional access mode");
        const std::string& sp = ref.args[0].name;
        AddressSpace space;
        if (sp == "function") space = AddressSpace::Function;
        else if (sp == "private") space = AddressSpace::Private;
        else if (sp == "workgroup") space = AddressSpace::Workgroup;
        else if (sp == "uniform") space = AddressSpace::Uniform;
        else if (sp == "storage") space = AddressSpace::Storage;
        else fail(ref.args[0].span, fmt::format("unknown address space `{}`", sp));
        const TypeId e = resolve_type(ref.args[1]);
        // Without a third argument, uniform and storage pointers are read-only and the others
        // read-write, so `ptr<storage, T>` does not allow writes unless `read_write` is spelled
        // out.
        Access access = space == AddressSpace::Uniform || space == AddressSpace::Storage ? Access::Read : Access::ReadWrite;
        if (ref.args.size() == 3) {
            const std::string& a = ref.args[2].name;
            if (a == "read") access = Access::Read;
            else if (a == "write") access = Access::Write;
            else if (a == "read_write") access = Access::ReadWrite;
            else fail(ref.args[2].span, fmt::format("unknown access mode `{}`", a));
        }
        return shallow(t_.pointer(space, e, access), ref.span);
    }
    if (n == "atomic") fail(ref.span, "atomic types are not supported");
    if (n == "sampler" || n == "sampler_comparison") {
        no_args();
        Type t;
        t.kind = n == "sampler" ? Type::Kind::Sampler : Type::Kind::ComparisonSampler;
        return t_.intern(t);
    }
    if (n.compare(0, 8, "texture_") == 0) {
        static const std::map<std::string, TexDim, std::less<>> dims = {
            {"1d", TexDim::D1}, {"2d", TexDim::D2}, {"2d_array", TexDim::D2Array},
            {"3d", TexDim::D3}, {"cube", TexDim::Cube}, {"cube_array", TexDim::CubeArray}};
        std::string rest = n.substr(8);
        Type t;
        // The `depth_` and `storage_` prefixes are taken off before the dimension is looked up,
        // since the table holds only bare dimensions such as `2d`. For `texture_depth_2d_array`
        // the key becomes `2d_array`.
        if (rest.compare(0, 6, "depth_") == 0) {
            no_args();
            rest = rest.substr(6);
            t.kind = Type::Kind::DepthTexture;
            if (rest == "multisampled_2d") {
                t.multisampled = true;
                t.dim = TexDim::D2;
            } else {
                auto it = dims.find(rest);
                // Depth textures have no 1d or 3d form, so those two are refused although the
                // shared table knows them. Storage textures refuse the cube forms below in the
                // same way.
                if (it == dims.end() || it->second == TexDim::D1 || it->second == TexDim::D3) fail(ref.span, fmt::format("unknown type `{}`", n));
                t.dim = it->second;
            }
            return t_.intern(t);
        }
        if (rest.compare(0, 8, "storage_") == 0) {
            rest = rest.substr(8);
            auto it = dims.find(rest);
            if (it == dims.end() || it->second == TexDim::Cube || it->second == TexDim::CubeArray) fail(ref.span, fmt::format("unknown type `{}`", n));
            if (ref.args.size() != 2) fail(ref.span, fmt::format("`{}` expects a texel format and an access mode", n));
            t.kind = Type::Kind::StorageTexture;
            t.dim = it->second;
            t.format = ref.args[0].name;
            if (!kStorageFormats.count(t.format)) fail(ref.args[0].span, fmt::format("unknown storage texel format `{}`", t.format));
            const std::string& a = ref.args[1].name;
            if (a == "write") t.access = Access::Write;
            else if (a == "read") t.access = Access::Read;
            else if (a == "read_write") t.access = Access::ReadWrite;
            else fail(ref.args[1].span, fmt::format("unknown access mode `{}`", a));
            const std::string& f = t.format;
            // `rgba8uint` gives U32 and `rgba8sint` gives I32; normalised and float formats such
            // as `rgba8unorm` contain neither word and read as F32.
            t.scalar = f.find("uint") != std::string::npos ? Scalar::U32 : f.find("sint") != std::string::npos ? Scalar::I32 : Scalar::F32;
            return t_.intern(t);
        }
        if (rest == "external") fail(ref.span, "`texture_external` is not supported");
        t.kind = Type::Kind::Texture;
        if (rest == "multisampled_2d") {
            t.multisampled = true;
            t.dim = TexDim::D2;
        } else {
            auto it = dims.find(rest);
            if (it == dims.end()) fail(ref.span, fmt::format("unknown type `{}`", n));
            t.dim = it->second;
        }
        const TypeId e = elem_arg(1);
        // `elem_arg` accepts any type that resolves, so `bool`, vectors and structs have to be
        // turned away here.
        if (e != f32() && e != i32() && e != u32())
            fail(ref.args[0].span, fmt::format("texture sample type must be `f32`, `i32` or `u32`, found `{}`", tname(e)));
        t.scalar = ty(e).scalar;
        return t_.intern(t);
    }
    auto it = globals_.find(n);
    if (it != globals_.end()) {
        GlobalDecl& d = *it->second;
        if (d.kind != GlobalDecl::Kind::Struct && d.kind != GlobalDecl::Kind::Alias)
            fail(ref.span, fmt::format("`{}` is not a type", n));
        no_args();
        // The declaration may come later in the module, so `d.type` is read only after resolving
        // it. An alias yields the type it stands for, not a type of its own.
        resolve_global(d);
        return d.type;
    }
    fail(ref.span, fmt::format("unknown type `{}`", n));
}

std::uint32_t Checker::attr_uint(const Attribute& a, std::size_t index) {
    if (a.args.size() <= index) fail(a.span, fmt::format("attribute `@{}` needs an argument", a.name));
    Expr& e = *a.args[index];
    check(e);
    // `unset_override_` is a member shared between evaluations. Clearing it just before `eval`
    // means that, when read afterwards, it speaks for this argument alone and not for an earlier
    // one.
    unset_override_ = false;
    auto v = eval(e);
    if (!v && eval_overrides_ && unset_override_) return 1;  // the pipeline's value; see the caller
    if (!v || v->kind != ConstValue::Kind::Int) fail(e.span, fmt::format("`@{}` needs a constant integer", a.name));
    // Constants are wider than 32 bits and signed, so the range is tested before the cast: -1 or
    // 4294967296 is an error instead of wrapping to another value.
    if (v->i < 0 || v->i > 0xffffffffLL) fail(e.span, fmt::format("`@{}` value {} is out of range", a.name, v->i));
    return static_cast<std::uint32_t>(v->i);
}

}  // namespace wgsl::detail
