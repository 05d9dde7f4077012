#include "wgsl/validator.hpp"

#include "wgsl/checker.hpp"

#include <cmath>
#include <functional>
#include <limits>

namespace wgsl {

namespace detail {

namespace {

bool is_swizzle_set(const std::string& s, const char* set) {
    for (char c : s) {
        if (!std::strchr(set, c)) return false;
    }
    return true;
}

int swizzle_index(char c) {
    switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    }
    return -1;
}

const std::set<std::string, std::less<>> kBuiltinValues = {
    "position", "vertex_index", "instance_index", "front_facing", "frag_depth", "sample_index",
    "sample_mask", "local_invocation_id", "local_invocation_index", "global_invocation_id",
    "workgroup_id", "num_workgroups"};

const std::set<std::string, std::less<>> kStorageFormats = {
    "rgba8unorm", "rgba8snorm", "rgba8uint", "rgba8sint", "rgba16uint", "rgba16sint", "rgba16float",
    "r32uint", "r32sint", "r32float", "rg32uint", "rg32sint", "rg32float", "rgba32uint", "rgba32sint",
    "rgba32float", "bgra8unorm"};

bool returns(const Stmt& s);

bool block_returns(const std::vector<StmtPtr>& body) {
    for (const StmtPtr& s : body) {
        if (returns(*s)) return true;
    }
    return false;
}

bool has_break(const std::vector<StmtPtr>& body, bool nested_loop);

bool stmt_breaks(const Stmt& s, bool nested) {
    switch (s.kind) {
    case Stmt::Kind::Break: return !nested;
    case Stmt::Kind::BreakIf: return !nested;
    case Stmt::Kind::Block: return has_break(s.body, nested);
    case Stmt::Kind::If:
        return has_break(s.body, nested) || (s.else_stmt && stmt_breaks(*s.else_stmt, nested));
    case Stmt::Kind::Switch:
        // A break inside a switch leaves the switch, not the loop.
        return false;
    case Stmt::Kind::Loop: case Stmt::Kind::For: case Stmt::Kind::While:
        return false;
    default: return false;
    }
}

bool has_break(const std::vector<StmtPtr>& body, bool nested) {
    for (const StmtPtr& s : body) {
        if (stmt_breaks(*s, nested)) return true;
    }
    return false;
}

bool returns(const Stmt& s) {
    switch (s.kind) {
    case Stmt::Kind::Return: return true;
    case Stmt::Kind::Block: return block_returns(s.body);
    case Stmt::Kind::If: return s.else_stmt && block_returns(s.body) && returns(*s.else_stmt);
    case Stmt::Kind::Switch: {
        bool has_default = false;
        for (const SwitchCase& c : s.cases) {
            for (const ExprPtr& sel : c.selectors) has_default |= sel == nullptr;
            if (!block_returns(c.body)) return false;
        }
        return has_default;
    }
    case Stmt::Kind::Loop:
        return !has_break(s.body, false) && !has_break(s.continuing, false);
    default: return false;
    }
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
    if (e.type != kNoType && t_.is_abstract(e.type)) retype(e, t_.concrete(e.type));
}

void Checker::convert(Expr& e, TypeId target, const std::string& what) {
    if (e.type == target) return;
    if (!convertible(e.type, target)) {
        fail(e.span, fmt::format("{}: expected `{}`, found `{}`", what, tname(target), tname(e.type)));
    }
    const Scalar to = t_.scalar_of(target);
    if (t_.scalar_of(e.type) == Scalar::AbstractInt && (to == Scalar::I32 || to == Scalar::U32) && t_.is_scalar(target)) {
        if (auto v = eval(e); v && v->kind == ConstValue::Kind::Int) {
            const bool ok = to == Scalar::I32 ? (v->i >= std::numeric_limits<std::int32_t>::min() && v->i <= std::numeric_limits<std::int32_t>::max())
                                              : (v->i >= 0 && v->i <= std::numeric_limits<std::uint32_t>::max());
            if (!ok) fail(e.span, fmt::format("value {} does not fit in `{}`", v->i, scalar_name(to)));
        }
    }
    retype(e, target);
}

// ---- constant evaluation ---------------------------------------------------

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
        if (g && g->kind == GlobalDecl::Kind::Const && g->var && g->var->init) {
            if (checking_consts_.count(g)) return std::nullopt;
            checking_consts_.insert(g);
            auto v = eval(*g->var->init);
            checking_consts_.erase(g);
            return v;
        }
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
            if (op == "<") return ConstValue{K::Bool, 0, 0.0, x < y};
            if (op == "<=") return ConstValue{K::Bool, 0, 0.0, x <= y};
            if (op == ">") return ConstValue{K::Bool, 0, 0.0, x > y};
            if (op == ">=") return ConstValue{K::Bool, 0, 0.0, x >= y};
            if (op == "==") return ConstValue{K::Bool, 0, 0.0, x == y};
            if (op == "!=") return ConstValue{K::Bool, 0, 0.0, x != y};
            return std::nullopt;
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
        if (op == "<<") return y >= 0 && y < 32 ? std::optional(ConstValue{K::Int, x << y, 0.0, false}) : std::nullopt;
        if (op == ">>") return y >= 0 && y < 64 ? std::optional(ConstValue{K::Int, x >> y, 0.0, false}) : std::nullopt;
        if (op == "<") return ConstValue{K::Bool, 0, 0.0, x < y};
        if (op == "<=") return ConstValue{K::Bool, 0, 0.0, x <= y};
        if (op == ">") return ConstValue{K::Bool, 0, 0.0, x > y};
        if (op == ">=") return ConstValue{K::Bool, 0, 0.0, x >= y};
        if (op == "==") return ConstValue{K::Bool, 0, 0.0, x == y};
        if (op == "!=") return ConstValue{K::Bool, 0, 0.0, x != y};
        return std::nullopt;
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

// ---- names -----------------------------------------------------------------

VarDecl* Checker::find_local(const std::string& name) {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
        auto f = it->find(name);
        if (f != it->end()) return f->second;
    }
    return nullptr;
}

void Checker::declare_local(VarDecl& v) {
    auto& scope = scopes_.back();
    auto it = scope.find(v.name);
    if (it != scope.end()) {
        fail(v.span, fmt::format("redeclaration of `{}`", v.name),
             fmt::format("previous declaration at line {}:{}", it->second->span.line, it->second->span.column));
    }
    scope[v.name] = &v;
}

// ---- types -----------------------------------------------------------------

TypeId Checker::resolve_type(const TypeRef& ref) {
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
        const Scalar sc = s == 'f' ? Scalar::F32 : s == 'i' ? Scalar::I32 : s == 'u' ? Scalar::U32 : Scalar::Bool;
        if (s != 'f' && s != 'i' && s != 'u') fail(ref.span, fmt::format("unknown type `{}`", n));
        return t_.vec(static_cast<std::uint32_t>(n[3] - '0'), sc);
    }
    if ((n.size() == 6 || n.size() == 7) && n.compare(0, 3, "mat") == 0 && n[4] == 'x' && n[3] >= '2' && n[3] <= '4' &&
        n[5] >= '2' && n[5] <= '4') {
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
        if (ref.args.size() == 1) return t_.runtime_array(e);
        const TypeRef& count = ref.args[1];
        std::optional<ConstValue> v;
        if (count.value) {
            check(*count.value);
            v = eval(*count.value);
        } else {
            auto it = globals_.find(count.name);
            if (it == globals_.end()) fail(count.span, fmt::format("unknown name `{}` in array count", count.name));
            if (it->second->kind == GlobalDecl::Kind::Override) fail(count.span, "arrays sized by an `override` are not supported");
            if (it->second->kind != GlobalDecl::Kind::Const) fail(count.span, fmt::format("array count `{}` is not a constant", count.name));
            resolve_global(*it->second);
            v = eval(*it->second->var->init);
        }
        if (!v || v->kind != ConstValue::Kind::Int) fail(count.span, "array count must be a constant integer");
        if (v->i <= 0) fail(count.span, fmt::format("array count must be greater than 0, found {}", v->i));
        const std::uint64_t stride = round_up(t_.align_of(e), t_.size_of(e));
        if (v->i > (1 << 24) || static_cast<std::uint64_t>(v->i) * stride > 0xffffffffu)
            fail(count.span, fmt::format("array count {} is too large", v->i));
        return t_.array(e, static_cast<std::uint32_t>(v->i));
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
        Access access = space == AddressSpace::Uniform || space == AddressSpace::Storage ? Access::Read : Access::ReadWrite;
        if (ref.args.size() == 3) {
            const std::string& a = ref.args[2].name;
            if (a == "read") access = Access::Read;
            else if (a == "write") access = Access::Write;
            else if (a == "read_write") access = Access::ReadWrite;
            else fail(ref.args[2].span, fmt::format("unknown access mode `{}`", a));
        }
        return t_.pointer(space, e, access);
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
        if (rest.compare(0, 6, "depth_") == 0) {
            no_args();
            rest = rest.substr(6);
            t.kind = Type::Kind::DepthTexture;
            if (rest == "multisampled_2d") {
                t.multisampled = true;
                t.dim = TexDim::D2;
            } else {
                auto it = dims.find(rest);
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
        resolve_global(d);
        return d.type;
    }
    fail(ref.span, fmt::format("unknown type `{}`", n));
}

std::uint32_t Checker::attr_uint(const Attribute& a, std::size_t index) {
    if (a.args.size() <= index) fail(a.span, fmt::format("attribute `@{}` needs an argument", a.name));
    Expr& e = *a.args[index];
    check(e);
    auto v = eval(e);
    if (!v || v->kind != ConstValue::Kind::Int) fail(e.span, fmt::format("`@{}` needs a constant integer", a.name));
    if (v->i < 0 || v->i > 0xffffffffLL) fail(e.span, fmt::format("`@{}` value {} is out of range", a.name, v->i));
    return static_cast<std::uint32_t>(v->i);
}

namespace {

std::string attr_word(const Attribute& a) {
    if (a.args.size() != 1 || a.args[0]->kind != Expr::Kind::Ident) fail(a.span, fmt::format("`@{}` needs one name", a.name));
    return a.args[0]->name;
}

void no_duplicates(const std::vector<Attribute>& attrs) {
    for (std::size_t i = 0; i < attrs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (attrs[i].name == attrs[j].name) fail(attrs[i].span, fmt::format("duplicate attribute `@{}`", attrs[i].name));
        }
    }
}

void only(const std::vector<Attribute>& attrs, std::initializer_list<const char*> allowed, const char* where) {
    static const std::set<std::string, std::less<>> known = {
        "align", "binding", "builtin", "compute", "const", "diagnostic", "fragment", "group", "id", "interpolate",
        "invariant", "location", "must_use", "size", "vertex", "workgroup_size", "blend_src"};
    no_duplicates(attrs);
    for (const Attribute& a : attrs) {
        if (!known.count(a.name)) fail(a.span, fmt::format("unknown attribute `@{}`", a.name));
        bool ok = false;
        for (const char* n : allowed) ok |= a.name == n;
        if (!ok) fail(a.span, fmt::format("attribute `@{}` is not allowed on {}", a.name, where));
    }
}

const Attribute* find_attr(const std::vector<Attribute>& attrs, std::string_view name) {
    for (const Attribute& a : attrs) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

}  // namespace

IoAttrs Checker::read_io(const std::vector<Attribute>& attrs) {
    IoAttrs io;
    if (const Attribute* a = find_attr(attrs, "location")) io.location = static_cast<int>(attr_uint(*a));
    if (const Attribute* a = find_attr(attrs, "builtin")) {
        io.builtin = attr_word(*a);
        if (!kBuiltinValues.count(io.builtin)) fail(a->args[0]->span, fmt::format("unknown built-in value `{}`", io.builtin));
    }
    if (io.location >= 0 && !io.builtin.empty()) fail(attrs.front().span, "`@location` and `@builtin` cannot be used together");
    if (const Attribute* a = find_attr(attrs, "interpolate")) {
        if (a->args.empty() || a->args.size() > 2 || a->args[0]->kind != Expr::Kind::Ident) fail(a->span, "`@interpolate` needs a type and an optional sampling");
        io.interpolate = a->args[0]->name;
        if (io.interpolate != "flat" && io.interpolate != "linear" && io.interpolate != "perspective")
            fail(a->args[0]->span, fmt::format("unknown interpolation type `{}`", io.interpolate));
        if (a->args.size() == 2) {
            if (a->args[1]->kind != Expr::Kind::Ident) fail(a->args[1]->span, "`@interpolate` sampling must be a name");
            io.sampling = a->args[1]->name;
            if (io.sampling != "center" && io.sampling != "centroid" && io.sampling != "sample" && io.sampling != "first" && io.sampling != "either")
                fail(a->args[1]->span, fmt::format("unknown interpolation sampling `{}`", io.sampling));
        }
        if (io.location < 0) fail(a->span, "`@interpolate` needs `@location`");
    }
    if (const Attribute* a = find_attr(attrs, "invariant")) {
        io.invariant = true;
        if (io.builtin != "position") fail(a->span, "`@invariant` is only allowed on `@builtin(position)`");
    }
    return io;
}

// ---- module-scope declarations --------------------------------------------

void Checker::resolve_global(GlobalDecl& d) {
    if (resolved_.count(&d)) return;
    if (resolving_.count(&d)) fail(d.span, fmt::format("`{}` depends on itself", d.name));
    resolving_.insert(&d);
    const auto saved_scopes = std::move(scopes_);
    scopes_.clear();
    GlobalDecl* const saved_fn = fn_;
    fn_ = nullptr;
    switch (d.kind) {
    case GlobalDecl::Kind::Alias:
        only(d.attrs, {}, "an alias");
        d.type = resolve_type(*d.alias_of);
        break;
    case GlobalDecl::Kind::Struct: {
        only(d.attrs, {}, "a struct");
        if (d.members.empty()) fail(d.span, fmt::format("struct `{}` has no members", d.name));
        Type st;
        st.name = d.name;
        std::uint32_t offset = 0, align = 1;
        for (std::size_t i = 0; i < d.members.size(); ++i) {
            StructMember& m = d.members[i];
            for (std::size_t j = 0; j < i; ++j) {
                if (d.members[j].name == m.name) fail(m.span, fmt::format("duplicate member `{}` in struct `{}`", m.name, d.name));
            }
            only(m.attrs, {"align", "size", "location", "builtin", "interpolate", "invariant"}, "a struct member");
            StructField f;
            f.name = m.name;
            f.type = resolve_type(m.type_ref);
            const Type::Kind k = ty(f.type).kind;
            if (k == Type::Kind::RuntimeArray && i + 1 != d.members.size())
                fail(m.span, fmt::format("runtime-sized array `{}` must be the last member of `{}`", m.name, d.name));
            if (k != Type::Kind::RuntimeArray && !t_.is_constructible(f.type))
                fail(m.type_ref.span, fmt::format("`{}` cannot be a struct member", tname(f.type)));
            f.align = t_.align_of(f.type);
            f.size = t_.size_of(f.type);
            if (const Attribute* a = find_attr(m.attrs, "align")) {
                const std::uint32_t v = attr_uint(*a);
                if (v == 0 || (v & (v - 1)) != 0) fail(a->args[0]->span, fmt::format("`@align` must be a power of two, found {}", v));
                if (v % f.align != 0) fail(a->span, fmt::format("`@align({})` is smaller than the alignment {} of `{}`", v, f.align, tname(f.type)));
                f.align = v;
            }
            if (const Attribute* a = find_attr(m.attrs, "size")) {
                const std::uint32_t v = attr_uint(*a);
                if (v < f.size) fail(a->span, fmt::format("`@size({})` is smaller than the size {} of `{}`", v, f.size, tname(f.type)));
                f.size = v;
            }
            const IoAttrs io = read_io(m.attrs);
            f.location = io.location;
            f.builtin = io.builtin;
            f.interpolate = io.interpolate;
            f.sampling = io.sampling;
            f.invariant = io.invariant;
            if (static_cast<std::uint64_t>(round_up(f.align, offset)) + f.size > 0xffffffffu)
                fail(m.span, fmt::format("struct `{}` is too large", d.name));
            offset = round_up(f.align, offset);
            f.offset = offset;
            offset += f.size;
            align = std::max(align, f.align);
            st.fields.push_back(f);
        }
        st.struct_align = align;
        st.struct_size = round_up(align, offset);
        d.type = t_.add_struct(std::move(st));
        break;
    }
    case GlobalDecl::Kind::Const: {
        VarDecl& v = *d.var;
        only(v.attrs, {}, "a `const`");
        if (!v.init) fail(v.span, fmt::format("`const {}` needs an initializer", v.name));
        const bool saved = const_context_;
        const_context_ = true;
        check_value(*v.init);
        const_context_ = saved;
        if (v.type_ref) {
            v.type = resolve_type(*v.type_ref);
            convert(*v.init, v.type, fmt::format("initializer of `{}`", v.name));
        } else {
            v.type = v.init->type;
        }
        d.type = v.type;
        break;
    }
    case GlobalDecl::Kind::Override: {
        VarDecl& v = *d.var;
        only(v.attrs, {"id"}, "an `override`");
        if (v.type_ref) v.type = resolve_type(*v.type_ref);
        if (v.init) {
            const bool saved = const_context_;
            const_context_ = true;
            check_value(*v.init);
            const_context_ = saved;
            if (!eval(*v.init)) fail(v.init->span, "the default of an `override` must be a constant expression");
            if (v.type == kNoType) {
                concretize(*v.init);
                v.type = v.init->type;
            } else {
                convert(*v.init, v.type, fmt::format("default of `{}`", v.name));
            }
        }
        if (v.type == kNoType) fail(v.span, fmt::format("`override {}` needs a type or a default", v.name));
        if (!t_.is_scalar(v.type)) fail(v.span, fmt::format("`override {}` must be a scalar, found `{}`", v.name, tname(v.type)));
        if (const Attribute* a = find_attr(v.attrs, "id")) {
            d.override_id = attr_uint(*a);
            if (d.override_id > 65535) fail(a->span, "`@id` must be below 65536");
        } else {
            d.override_id = 0xffffffffu;  // numbered after all explicit ids
        }
        d.type = v.type;
        break;
    }
    case GlobalDecl::Kind::Var: {
        VarDecl& v = *d.var;
        only(v.attrs, {"group", "binding"}, "a module-scope `var`");
        if (!v.type_ref) fail(v.span, fmt::format("module-scope `var {}` needs a type", v.name));
        v.type = resolve_type(*v.type_ref);
        const Type::Kind k = ty(v.type).kind;
        const bool handle = k == Type::Kind::Sampler || k == Type::Kind::ComparisonSampler || k == Type::Kind::Texture ||
                            k == Type::Kind::DepthTexture || k == Type::Kind::StorageTexture;
        const std::string& sp = v.space_name;
        if (handle) {
            if (!sp.empty()) fail(v.span, fmt::format("`{}` takes no address space", tname(v.type)));
            v.space = AddressSpace::Handle;
            v.access = k == Type::Kind::StorageTexture ? ty(v.type).access : Access::Read;
        } else if (sp == "uniform") {
            v.space = AddressSpace::Uniform;
            v.access = Access::Read;
        } else if (sp == "storage") {
            v.space = AddressSpace::Storage;
            v.access = Access::Read;
            if (v.access_name == "read_write") v.access = Access::ReadWrite;
            else if (!v.access_name.empty() && v.access_name != "read") fail(v.span, fmt::format("unknown access mode `{}` for storage", v.access_name));
        } else if (sp == "private") {
            v.space = AddressSpace::Private;
        } else if (sp == "workgroup") {
            v.space = AddressSpace::Workgroup;
        } else if (sp.empty()) {
            fail(v.span, fmt::format("module-scope `var {}` needs an address space (`var<private>`, `var<uniform>`, ...)", v.name));
        } else if (sp == "function") {
            fail(v.span, "`var<function>` is only allowed inside functions");
        } else {
            fail(v.span, fmt::format("unknown address space `{}`", sp));
        }
        if (v.space != AddressSpace::Storage && !v.access_name.empty())
            fail(v.span, fmt::format("only `storage` variables take an access mode"));
        const bool resource = handle || v.space == AddressSpace::Uniform || v.space == AddressSpace::Storage;
        const Attribute* g = find_attr(v.attrs, "group");
        const Attribute* b = find_attr(v.attrs, "binding");
        if (resource) {
            if (!g || !b) fail(v.span, fmt::format("resource `{}` needs both `@group` and `@binding`", v.name));
            d.group = attr_uint(*g);
            d.binding = attr_uint(*b);
            d.has_binding = true;
            if (!handle) {
                if (!t_.is_host_shareable(v.type))
                    fail(v.type_ref->span, fmt::format("`{}` cannot be stored in a {} buffer", tname(v.type), sp));
                if (v.space == AddressSpace::Uniform && t_.has_runtime_array(v.type))
                    fail(v.type_ref->span, "a uniform buffer cannot hold a runtime-sized array");
            }
        } else if (g || b) {
            fail((g ? g : b)->span, fmt::format("`@group` and `@binding` are only for resources, not `var<{}>`", sp));
        }
        if (!resource && t_.has_runtime_array(v.type) )
            fail(v.type_ref->span, "runtime-sized arrays are only allowed in storage buffers");
        if (!resource && !t_.is_constructible(v.type))
            fail(v.type_ref->span, fmt::format("`{}` cannot be stored in `var<{}>`", tname(v.type), sp));
        if (v.init) {
            if (v.space != AddressSpace::Private) fail(v.init->span, fmt::format("`var<{}>` cannot have an initializer", sp.empty() ? "handle" : sp));
            const bool saved = const_context_;
            const_context_ = true;
            check_value(*v.init);
            const_context_ = saved;
            convert(*v.init, v.type, fmt::format("initializer of `{}`", v.name));
        }
        if (v.space == AddressSpace::Uniform) {
            // WGSL's uniform layout rules: strides and nested structs on 16 bytes.
            std::function<void(TypeId, Span)> check_uniform = [&](TypeId id, Span span) {
                const Type t = ty(id);
                if (t.kind == Type::Kind::Array) {
                    if (t_.stride_of(id) % 16 != 0)
                        fail(span, fmt::format("uniform buffer layout: `{}` has a stride of {} bytes, which is not a multiple of 16",
                                               tname(id), t_.stride_of(id)));
                    check_uniform(t.elem, span);
                } else if (t.kind == Type::Kind::Matrix && t.rows == 2) {
                    fail(span, fmt::format("`{}` in a uniform buffer is not supported", tname(id)));
                } else if (t.kind == Type::Kind::Struct) {
                    for (std::size_t i = 0; i < t.fields.size(); ++i) {
                        const StructField& f = t.fields[i];
                        const Type ft = ty(f.type);
                        if ((ft.kind == Type::Kind::Struct || ft.kind == Type::Kind::Array) && f.offset % 16 != 0)
                            fail(span, fmt::format("uniform buffer layout: member `{}` of `{}` is at offset {}, which is not a multiple of 16",
                                                   f.name, t.name, f.offset));
                        if (ft.kind == Type::Kind::Struct && i + 1 < t.fields.size() &&
                            t.fields[i + 1].offset - f.offset < round_up(16, f.size))
                            fail(span, fmt::format("uniform buffer layout: member `{}` of `{}` must start at least {} bytes after `{}`",
                                                   t.fields[i + 1].name, t.name, round_up(16, f.size), f.name));
                        check_uniform(f.type, span);
                    }
                }
            };
            check_uniform(v.type, v.type_ref->span);
        }
        d.type = v.type;
        break;
    }
    case GlobalDecl::Kind::Function: {
        only(d.attrs, {"vertex", "fragment", "compute", "workgroup_size", "must_use"}, "a function");
        int stages = 0;
        if (find_attr(d.attrs, "vertex")) { d.stage = Stage::Vertex; ++stages; }
        if (find_attr(d.attrs, "fragment")) { d.stage = Stage::Fragment; ++stages; }
        if (find_attr(d.attrs, "compute")) { d.stage = Stage::Compute; ++stages; }
        if (stages > 1) fail(d.span, fmt::format("function `{}` has more than one stage attribute", d.name));
        if (const Attribute* w = find_attr(d.attrs, "workgroup_size")) {
            if (d.stage != Stage::Compute) fail(w->span, "`@workgroup_size` is only allowed on `@compute` functions");
            if (w->args.empty() || w->args.size() > 3) fail(w->span, "`@workgroup_size` takes one to three sizes");
            for (std::size_t i = 0; i < w->args.size(); ++i) {
                d.workgroup_size[i] = attr_uint(*w, i);
                if (d.workgroup_size[i] == 0) fail(w->args[i]->span, "workgroup size must be at least 1");
            }
        } else if (d.stage == Stage::Compute) {
            fail(d.span, fmt::format("`@compute` function `{}` needs `@workgroup_size`", d.name));
        }
        for (FnParam& p : d.params) {
            only(p.var.attrs, {"location", "builtin", "interpolate", "invariant"}, "a parameter");
            for (const FnParam& q : d.params) {
                if (&q == &p) break;
                if (q.var.name == p.var.name) fail(p.var.span, fmt::format("duplicate parameter `{}`", p.var.name));
            }
            p.var.type = resolve_type(*p.var.type_ref);
            p.var.io = read_io(p.var.attrs);
            if (d.stage == Stage::None && !p.var.attrs.empty())
                fail(p.var.attrs.front().span, fmt::format("IO attributes are only allowed on entry point parameters, not on `{}`", d.name));
            const Type pt = ty(p.var.type);
            if (pt.kind == Type::Kind::Pointer) {
                if (pt.space != AddressSpace::Function && pt.space != AddressSpace::Private)
                    fail(p.var.span, fmt::format("pointer parameters must point into `function` or `private` memory, found `{}`", tname(p.var.type)));
            } else if (pt.kind == Type::Kind::RuntimeArray || (pt.kind != Type::Kind::Sampler && pt.kind != Type::Kind::ComparisonSampler &&
                                                                pt.kind != Type::Kind::Texture && pt.kind != Type::Kind::DepthTexture &&
                                                                !t_.is_constructible(p.var.type))) {
                fail(p.var.span, fmt::format("`{}` cannot be a parameter type", tname(p.var.type)));
            }
        }
        only(d.return_attrs, {"location", "builtin", "interpolate", "invariant"}, "a return type");
        d.type = d.return_type ? resolve_type(*d.return_type) : t_.void_type();
        d.return_io = read_io(d.return_attrs);
        if (d.stage == Stage::None && !d.return_attrs.empty())
            fail(d.return_attrs.front().span, fmt::format("IO attributes are only allowed on entry point results, not on `{}`", d.name));
        if (d.return_type && !t_.is_constructible(d.type))
            fail(d.return_type->span, fmt::format("`{}` cannot be returned", tname(d.type)));
        break;
    }
    case GlobalDecl::Kind::ConstAssert:
        break;
    }
    scopes_ = std::move(saved_scopes);
    fn_ = saved_fn;
    resolving_.erase(&d);
    resolved_.insert(&d);
}

// ---- statements ------------------------------------------------------------

void Checker::check_stmts(std::vector<StmtPtr>& body) {
    scopes_.emplace_back();
    for (StmtPtr& s : body) check_stmt(*s);
    scopes_.pop_back();
}

void Checker::check_stmt(Stmt& s) {
    switch (s.kind) {
    case Stmt::Kind::Block:
        check_stmts(s.body);
        return;
    case Stmt::Kind::Var: {
        VarDecl& v = *s.var;
        if (v.kind == VarKind::Var && !v.space_name.empty() && v.space_name != "function")
            fail(v.span, fmt::format("`var<{}>` is only allowed at module scope", v.space_name));
        if (v.type_ref) v.type = resolve_type(*v.type_ref);
        if (v.kind != VarKind::Var && !v.init) fail(v.span, fmt::format("`{}` needs an initializer", v.name));
        if (v.init) {
            const bool saved = const_context_;
            if (v.kind == VarKind::Const) const_context_ = true;
            check(*v.init);
            const_context_ = saved;
            const bool pointer = v.init->type != kNoType && ty(v.init->type).kind == Type::Kind::Pointer;
            if (pointer && v.kind != VarKind::Let) fail(v.init->span, "only `let` may hold a pointer");
            if (!pointer) guard_value(*v.init);
            if (v.type != kNoType) {
                convert(*v.init, v.type, fmt::format("initializer of `{}`", v.name));
            } else {
                if (v.kind != VarKind::Const) concretize(*v.init);
                v.type = v.init->type;
            }
            v.is_pointer_alias = pointer;
        }
        if (v.kind == VarKind::Var && !t_.is_constructible(v.type))
            fail(v.span, fmt::format("`var {}` cannot hold `{}`", v.name, tname(v.type)));
        declare_local(v);
        return;
    }
    case Stmt::Kind::Assign: {
        check(*s.lhs);
        check_value(*s.rhs);
        Expr& l = *s.lhs;
        if (!l.is_ref) {
            std::string what = "this expression";
            if (l.kind == Expr::Kind::Ident) {
                what = fmt::format("`{}`", l.name);
                if (l.local && l.local->kind != VarKind::Var)
                    fail(s.span, fmt::format("cannot assign to {}: it is a `{}`, not a `var`", what,
                                             l.local->kind == VarKind::Let ? "let" : l.local->kind == VarKind::Const ? "const" : "parameter"));
                if (l.global && l.global->kind != GlobalDecl::Kind::Var)
                    fail(s.span, fmt::format("cannot assign to {}: it is not a `var`", what));
            }
            fail(s.span, fmt::format("cannot assign to {}: it is not a variable", what));
        }
        if (l.space == AddressSpace::Uniform || l.space == AddressSpace::Handle || l.access == Access::Read)
            fail(s.span, "cannot assign to read-only memory");
        if (s.op == "=") {
            convert(*s.rhs, l.type, "assigned value");
            return;
        }
        // Compound assignment: type the operation as a binary expression.
        Expr bin;
        bin.kind = Expr::Kind::Binary;
        bin.span = s.span;
        bin.name = s.op.substr(0, s.op.size() - 1);
        auto lhs_copy = std::make_unique<Expr>();
        lhs_copy->kind = Expr::Kind::Ident;
        lhs_copy->type = l.type;
        lhs_copy->span = l.span;
        lhs_copy->name = "";
        lhs_copy->ref = RefKind::Local;
        bin.args.push_back(std::move(lhs_copy));
        bin.args.push_back(std::move(s.rhs));
        // Only the typing rules are wanted here; the lhs copy needs no lookup.
        Expr& r = *bin.args[1];
        const TypeId lt = l.type;
        if (bin.name == "<<" || bin.name == ">>") {
            if (!is_integer_like(lt)) fail(s.span, fmt::format("`{}` needs integers, found `{}`", s.op, tname(lt)));
            convert(r, t_.with_scalar(lt, Scalar::U32), fmt::format("shift amount of `{}`", s.op));
        } else {
            const Type L = ty(lt);
            if (L.kind == Type::Kind::Matrix && bin.name == "*") {
                convert(r, lt, "right operand of `*=`");
            } else if (r.type != kNoType && t_.is_scalar(r.type) && L.kind == Type::Kind::Vector && bin.name != "&" && bin.name != "|" && bin.name != "^") {
                convert(r, t_.scalar(L.scalar), fmt::format("right operand of `{}`", s.op));
            } else {
                convert(r, lt, fmt::format("right operand of `{}`", s.op));
            }
            if (bin.name == "&" || bin.name == "|" || bin.name == "^") {
                if (!is_integer_like(lt) && t_.scalar_of(lt) != Scalar::Bool) fail(s.span, fmt::format("`{}` needs integers or booleans, found `{}`", s.op, tname(lt)));
            } else if (!is_numeric_like(lt) && L.kind != Type::Kind::Matrix) {
                fail(s.span, fmt::format("`{}` needs numbers, found `{}`", s.op, tname(lt)));
            }
        }
        s.rhs = std::move(bin.args[1]);
        return;
    }
    case Stmt::Kind::Increment:
    case Stmt::Kind::Decrement: {
        check(*s.lhs);
        if (!s.lhs->is_ref) fail(s.lhs->span, "`++` and `--` need a variable");
        if (s.lhs->type != i32() && s.lhs->type != u32())
            fail(s.lhs->span, fmt::format("`++` and `--` need `i32` or `u32`, found `{}`", tname(s.lhs->type)));
        return;
    }
    case Stmt::Kind::Call:
        check(*s.lhs);
        concretize(*s.lhs);
        return;
    case Stmt::Kind::Phony:
        check_value(*s.rhs);
        concretize(*s.rhs);
        return;
    case Stmt::Kind::If:
    case Stmt::Kind::While: {
        check_value(*s.lhs);
        if (s.lhs->type != boolean())
            fail(s.lhs->span, fmt::format("`{}` condition must be `bool`, found `{}`", s.kind == Stmt::Kind::If ? "if" : "while", tname(s.lhs->type)));
        if (s.kind == Stmt::Kind::While) ++loops_;
        check_stmts(s.body);
        if (s.kind == Stmt::Kind::While) --loops_;
        if (s.else_stmt) check_stmt(*s.else_stmt);
        return;
    }
    case Stmt::Kind::Switch: {
        check_value(*s.lhs);
        concretize(*s.lhs);
        const TypeId sel = s.lhs->type;
        if (sel != i32() && sel != u32()) fail(s.lhs->span, fmt::format("`switch` selector must be `i32` or `u32`, found `{}`", tname(sel)));
        int defaults = 0;
        std::set<std::int64_t> seen;
        for (SwitchCase& c : s.cases) {
            for (ExprPtr& e : c.selectors) {
                if (!e) {
                    ++defaults;
                    if (defaults > 1) fail(c.span, "`switch` has more than one `default`");
                    continue;
                }
                check_value(*e);
                convert(*e, sel, "case selector");
                auto v = eval(*e);
                if (!v || v->kind != ConstValue::Kind::Int) fail(e->span, "case selector must be a constant integer");
                const std::int64_t key = sel == u32() ? static_cast<std::int64_t>(static_cast<std::uint32_t>(v->i)) : v->i;
                if (!seen.insert(key).second) fail(e->span, fmt::format("duplicate case selector {}", v->i));
            }
            ++switches_;
            check_stmts(c.body);
            --switches_;
        }
        if (defaults == 0) fail(s.span, "`switch` needs a `default` case");
        return;
    }
    case Stmt::Kind::Loop: {
        ++loops_;
        scopes_.emplace_back();
        for (StmtPtr& b : s.body) check_stmt(*b);
        if (s.has_continuing) {
            const bool saved = in_continuing_;
            in_continuing_ = true;
            const int saved_switches = switches_;
            switches_ = 0;
            check_stmts(s.continuing);
            switches_ = saved_switches;
            in_continuing_ = saved;
        }
        scopes_.pop_back();
        --loops_;
        return;
    }
    case Stmt::Kind::For: {
        scopes_.emplace_back();
        if (s.init) check_stmt(*s.init);
        if (s.lhs) {
            check_value(*s.lhs);
            if (s.lhs->type != boolean()) fail(s.lhs->span, fmt::format("`for` condition must be `bool`, found `{}`", tname(s.lhs->type)));
        }
        if (s.update) {
            if (s.update->kind == Stmt::Kind::Var) fail(s.update->span, "a `for` update cannot declare a variable");
            check_stmt(*s.update);
        }
        ++loops_;
        check_stmts(s.body);
        --loops_;
        scopes_.pop_back();
        return;
    }
    case Stmt::Kind::Break:
        if (loops_ == 0 && switches_ == 0) fail(s.span, "`break` outside of a loop or `switch`");
        if (in_continuing_ && switches_ == 0) fail(s.span, "`break` is not allowed in a `continuing` block; use `break if`");
        return;
    case Stmt::Kind::BreakIf:
        check_value(*s.lhs);
        if (s.lhs->type != boolean()) fail(s.lhs->span, fmt::format("`break if` condition must be `bool`, found `{}`", tname(s.lhs->type)));
        return;
    case Stmt::Kind::Continue:
        if (loops_ == 0) fail(s.span, "`continue` outside of a loop");
        if (in_continuing_) fail(s.span, "`continue` is not allowed in a `continuing` block");
        return;
    case Stmt::Kind::Return: {
        const TypeId rt = fn_->type;
        if (s.lhs) {
            check_value(*s.lhs);
            if (rt == t_.void_type()) fail(s.lhs->span, fmt::format("function `{}` has no return type but returns a value", fn_->name));
            convert(*s.lhs, rt, "returned value");
        } else if (rt != t_.void_type()) {
            fail(s.span, fmt::format("function `{}` must return a `{}`", fn_->name, tname(rt)));
        }
        return;
    }
    case Stmt::Kind::Discard:
        if (!fragment_only_.count(fn_)) fragment_only_[fn_] = StageUse{s.span, "`discard`"};
        return;
    case Stmt::Kind::ConstAssert: {
        check_value(*s.lhs);
        auto v = eval(*s.lhs);
        if (!v || v->kind != ConstValue::Kind::Bool) fail(s.lhs->span, "`const_assert` needs a constant `bool`");
        if (!v->b) fail(s.span, "`const_assert` failed");
        return;
    }
    }
}

void Checker::check_function_body(GlobalDecl& d) {
    fn_ = &d;
    scopes_.clear();
    scopes_.emplace_back();
    for (FnParam& p : d.params) declare_local(p.var);
    loops_ = switches_ = 0;
    in_continuing_ = false;
    // Parameters and the body's outermost declarations share one scope.
    for (StmtPtr& s : d.body) check_stmt(*s);
    if (d.type != t_.void_type() && !block_returns(d.body))
        fail(d.span, fmt::format("function `{}` must end with a `return` of `{}`", d.name, tname(d.type)));
    scopes_.clear();
    fn_ = nullptr;
}

// ---- entry points ----------------------------------------------------------

namespace {

struct IoRule {
    const char* name;
    Stage stage;
    bool input;
    const char* type;
};

const IoRule kIoRules[] = {
    {"vertex_index", Stage::Vertex, true, "u32"},
    {"instance_index", Stage::Vertex, true, "u32"},
    {"position", Stage::Vertex, false, "vec4<f32>"},
    {"position", Stage::Fragment, true, "vec4<f32>"},
    {"front_facing", Stage::Fragment, true, "bool"},
    {"frag_depth", Stage::Fragment, false, "f32"},
    {"sample_index", Stage::Fragment, true, "u32"},
    {"sample_mask", Stage::Fragment, true, "u32"},
    {"sample_mask", Stage::Fragment, false, "u32"},
    {"local_invocation_id", Stage::Compute, true, "vec3<u32>"},
    {"local_invocation_index", Stage::Compute, true, "u32"},
    {"global_invocation_id", Stage::Compute, true, "vec3<u32>"},
    {"workgroup_id", Stage::Compute, true, "vec3<u32>"},
    {"num_workgroups", Stage::Compute, true, "vec3<u32>"},
};

const char* stage_name(Stage s) {
    switch (s) {
    case Stage::Vertex: return "vertex";
    case Stage::Fragment: return "fragment";
    case Stage::Compute: return "compute";
    default: return "no";
    }
}

}  // namespace

void Checker::check_entry_point(GlobalDecl& d) {
    const Stage stage = d.stage;
    // One IO item: a builtin or a location, on a parameter, a return value or a struct member.
    struct Io {
        Span span;
        std::string name;
        TypeId type;
        int location;
        std::string builtin;
        std::string interpolate;
    };
    auto check_io = [&](const Io& io, bool input, std::set<int>& locations, std::set<std::string>& builtins) {
        if (!io.builtin.empty()) {
            if (!kBuiltinValues.count(io.builtin)) fail(io.span, fmt::format("unknown built-in value `{}`", io.builtin));
            const IoRule* rule = nullptr;
            for (const IoRule& r : kIoRules) {
                if (io.builtin == r.name && r.stage == stage && r.input == input) rule = &r;
            }
            if (!rule)
                fail(io.span, fmt::format("built-in `{}` is not an {} of the {} stage", io.builtin, input ? "input" : "output", stage_name(stage)));
            if (tname(io.type) != rule->type)
                fail(io.span, fmt::format("built-in `{}` must be `{}`, found `{}`", io.builtin, rule->type, tname(io.type)));
            if (!builtins.insert(io.builtin).second) fail(io.span, fmt::format("built-in `{}` appears twice", io.builtin));
            return;
        }
        if (io.location < 0) fail(io.span, fmt::format("entry point {} `{}` needs `@location` or `@builtin`", input ? "input" : "output", io.name));
        if (stage == Stage::Compute) fail(io.span, "compute entry points have no `@location` inputs or outputs");
        const Type t = ty(io.type);
        if ((t.kind != Type::Kind::Scalar && t.kind != Type::Kind::Vector) || t.scalar == Scalar::Bool)
            fail(io.span, fmt::format("`@location` values must be numeric scalars or vectors, found `{}`", tname(io.type)));
        const bool integer = t.scalar == Scalar::I32 || t.scalar == Scalar::U32;
        const bool between = (stage == Stage::Vertex && !input) || (stage == Stage::Fragment && input);
        if (integer && between && io.interpolate != "flat")
            fail(io.span, fmt::format("integer `{}` passed between stages needs `@interpolate(flat)`", io.name));
        if (!locations.insert(io.location).second)
            fail(io.span, fmt::format("`@location({})` is used twice among the {}s", io.location, input ? "input" : "output"));
    };
    auto attr_io = [&](const IoAttrs& a, Span span, const std::string& name, TypeId type) {
        return Io{span, name, type, a.location, a.builtin, a.interpolate};
    };
    auto struct_io = [&](TypeId st, Span span, bool input, std::set<int>& locs, std::set<std::string>& bis) {
        for (const StructField& f : ty(st).fields) {
            if (ty(f.type).kind == Type::Kind::Struct) fail(span, fmt::format("entry point structs cannot nest: member `{}` of `{}`", f.name, ty(st).name));
            check_io(Io{span, f.name, f.type, f.location, f.builtin, f.interpolate}, input, locs, bis);
        }
    };
    std::set<int> in_locs, out_locs;
    std::set<std::string> in_bis, out_bis;
    for (FnParam& p : d.params) {
        if (ty(p.var.type).kind == Type::Kind::Struct) {
            if (p.var.io.any())
                fail(p.var.span, "a struct parameter takes its IO attributes on its members");
            struct_io(p.var.type, p.var.span, true, in_locs, in_bis);
        } else {
            check_io(attr_io(p.var.io, p.var.span, p.var.name, p.var.type), true, in_locs, in_bis);
        }
    }
    if (d.type != t_.void_type()) {
        if (stage == Stage::Compute) fail(d.return_type->span, "compute entry points return nothing");
        const Span span = d.return_type->span;
        if (ty(d.type).kind == Type::Kind::Struct) {
            struct_io(d.type, span, false, out_locs, out_bis);
        } else {
            check_io(attr_io(d.return_io, span, "return value", d.type), false, out_locs, out_bis);
        }
    }
    if (stage == Stage::Vertex && !out_bis.count("position"))
        fail(d.span, fmt::format("vertex entry point `{}` must output `@builtin(position)`", d.name));
    // Stage restrictions of everything the entry point reaches.
    std::set<const GlobalDecl*> seen;
    std::vector<const GlobalDecl*> todo{&d};
    std::map<std::pair<std::uint32_t, std::uint32_t>, const GlobalDecl*> bindings;
    while (!todo.empty()) {
        const GlobalDecl* f = todo.back();
        todo.pop_back();
        if (!seen.insert(f).second) continue;
        if (stage != Stage::Fragment) {
            if (auto it = fragment_only_.find(f); it != fragment_only_.end())
                fail(it->second.span, fmt::format("{} is only allowed in fragment shaders, but {} entry point `{}` reaches it",
                                                  it->second.what, stage_name(stage), d.name));
        }
        if (stage != Stage::Compute) {
            if (auto it = compute_only_.find(f); it != compute_only_.end())
                fail(it->second.span, fmt::format("{} is only allowed in compute shaders, but {} entry point `{}` reaches it",
                                                  it->second.what, stage_name(stage), d.name));
        }
        for (const GlobalDecl* g : f->globals_used) {
            if (g->has_binding) {
                auto [it, fresh] = bindings.emplace(std::make_pair(g->group, g->binding), g);
                if (!fresh && it->second != g)
                    fail(g->span, fmt::format("`{}` and `{}` both use `@group({}) @binding({})` in entry point `{}`", it->second->name,
                                              g->name, g->group, g->binding, d.name));
            }
            if (stage == Stage::Vertex && g->var->space == AddressSpace::Storage && g->var->access == Access::ReadWrite)
                fail(g->span, fmt::format("vertex entry point `{}` cannot use the writable storage buffer `{}`", d.name, g->name));
            if (stage != Stage::Compute && g->var->space == AddressSpace::Workgroup)
                fail(g->span, fmt::format("`var<workgroup> {}` is only usable from compute shaders", g->name));
        }
        for (const GlobalDecl* c : f->callees) todo.push_back(c);
    }
}

void Checker::run() {
    for (auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::ConstAssert) continue;
        auto [it, fresh] = globals_.emplace(d->name, d.get());
        if (!fresh) {
            // The first declaration is what was shadowed; point there.
            fail(it->second->span, fmt::format("redefinition of `{}`", d->name),
                 fmt::format("declared again at line {}:{}", d->span.line, d->span.column));
        }
    }
    for (auto& d : m_.decls) resolve_global(*d);
    for (auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Function) check_function_body(*d);
        if (d->kind == GlobalDecl::Kind::ConstAssert) {
            check_value(*d->assertion);
            auto v = eval(*d->assertion);
            if (!v || v->kind != ConstValue::Kind::Bool) fail(d->assertion->span, "`const_assert` needs a constant `bool`");
            if (!v->b) fail(d->span, "`const_assert` failed");
        }
    }
    // No recursion: WGSL functions form a tree of calls.
    std::map<const GlobalDecl*, int> state;
    std::function<void(const GlobalDecl*)> visit = [&](const GlobalDecl* f) {
        state[f] = 1;
        for (const auto& [callee, span] : call_sites_[f]) {
            if (state[callee] == 1) fail(span, fmt::format("recursion is not allowed: `{}` calls `{}`", f->name, callee->name));
            if (state[callee] == 0) visit(callee);
        }
        state[f] = 2;
    };
    for (auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Function && state[d.get()] == 0) visit(d.get());
    }
    // Number the overrides without @id after the explicit ones.
    std::set<std::uint32_t> ids;
    for (auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Override && d->override_id != 0xffffffffu) {
            if (!ids.insert(d->override_id).second) fail(d->span, fmt::format("`@id({})` is used twice", d->override_id));
        }
    }
    std::uint32_t next = 0;
    for (auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Override && d->override_id == 0xffffffffu) {
            while (ids.count(next)) ++next;
            d->override_id = next;
            ids.insert(next);
        }
    }
    for (auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Function && d->stage != Stage::None) check_entry_point(*d);
    }
}

// ---- expressions -----------------------------------------------------------

// Member and index expressions see through a pointer to the memory it names.
Checker::View Checker::through_pointer(const Expr& obj) const {
    if (ty(obj.type).kind == Type::Kind::Pointer) {
        const Type p = ty(obj.type);
        return View{p.elem, true, p.space, p.access};
    }
    return View{obj.type, obj.is_ref, obj.space, obj.access};
}

TypeId Checker::check_value(Expr& e) {
    check(e);
    return guard_value(e);
}

TypeId Checker::guard_value(const Expr& e) {
    const TypeId t = e.type;
    if (t == t_.void_type()) fail(e.span, fmt::format("`{}` returns no value", e.name));
    if (e.ref == RefKind::Type) fail(e.span, fmt::format("type `{}` used as a value", e.name));
    if (e.ref == RefKind::Function) fail(e.span, fmt::format("function `{}` used as a value; call it", e.name));
    if (ty(t).kind == Type::Kind::Pointer) fail(e.span, fmt::format("pointer used as a value; dereference it with `*`"));
    return t;
}

TypeId Checker::check(Expr& e) {
    switch (e.kind) {
    case Expr::Kind::Bool:
        return e.type = boolean();
    case Expr::Kind::Int:
        if (e.suffix == 'i') {
            if (e.int_value > std::numeric_limits<std::int32_t>::max()) fail(e.span, fmt::format("`{}` does not fit in `i32`", e.name));
            return e.type = i32();
        }
        if (e.suffix == 'u') {
            if (e.int_value > std::numeric_limits<std::uint32_t>::max()) fail(e.span, fmt::format("`{}` does not fit in `u32`", e.name));
            return e.type = u32();
        }
        if (e.suffix == 'f') return e.type = f32();
        return e.type = t_.scalar(Scalar::AbstractInt);
    case Expr::Kind::Float:
        if (e.suffix == 'f') {
            if (std::isinf(static_cast<float>(e.float_value))) fail(e.span, fmt::format("`{}` does not fit in `f32`", e.name));
            return e.type = f32();
        }
        if (std::isinf(e.float_value)) fail(e.span, fmt::format("`{}` is too large", e.name));
        return e.type = t_.scalar(Scalar::AbstractFloat);
    case Expr::Kind::Ident: {
        if (VarDecl* v = find_local(e.name)) {
            if (const_context_ && v->kind != VarKind::Const)
                fail(e.span, fmt::format("`{}` is not a constant and cannot be used in a constant expression", e.name));
            e.ref = v->kind == VarKind::Param ? RefKind::Param : RefKind::Local;
            e.local = v;
            if (v->is_pointer_alias) {
                e.type = v->type;
                return e.type;
            }
            e.type = v->type;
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
                resolve_global(g);
                e.ref = RefKind::Type;
                e.type = g.type;
                return e.type;
            case GlobalDecl::Kind::Function:
                e.ref = RefKind::Function;
                e.global = &g;
                return e.type = g.type;
            default:
                break;
            }
            if (const_context_ && g.kind != GlobalDecl::Kind::Const && g.kind != GlobalDecl::Kind::Override)
                fail(e.span, fmt::format("`{}` is not a constant and cannot be used in a constant expression", e.name));
            resolve_global(g);
            e.ref = RefKind::Global;
            e.global = &g;
            e.type = g.var->type;
            if (g.kind == GlobalDecl::Kind::Var) {
                e.is_ref = g.var->space != AddressSpace::Handle;
                e.space = g.var->space;
                e.access = g.var->access;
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
        e.access = view.access;
        const Type t = ty(ot);
        if (t.kind == Type::Kind::Struct) {
            for (const StructField& f : t.fields) {
                if (f.name == e.name) {
                    e.type = f.type;
                    e.is_ref = is_ref;
                    e.space = space;
                    return e.type;
                }
            }
            fail(e.span, fmt::format("struct `{}` has no member `{}`", t.name, e.name));
        }
        if (t.kind == Type::Kind::Vector) {
            const std::string& s = e.name;
            if (s.empty() || s.size() > 4 || !(is_swizzle_set(s, "xyzw") || is_swizzle_set(s, "rgba")))
                fail(e.span, fmt::format("invalid swizzle `{}` on `{}`", s, tname(ot)));
            for (char c : s) {
                if (swizzle_index(c) >= static_cast<int>(t.n)) fail(e.span, fmt::format("swizzle `{}` reaches past the end of `{}`", s, tname(ot)));
            }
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
        concretize(ix);
        const Type t = ty(ot);
        std::uint32_t count = 0;
        switch (t.kind) {
        case Type::Kind::Array: e.type = t.elem; count = t.count; break;
        case Type::Kind::RuntimeArray: e.type = t.elem; break;
        case Type::Kind::Vector: e.type = t_.scalar(t.scalar); count = t.n; break;
        case Type::Kind::Matrix: e.type = t_.vec(t.rows, t.scalar); count = t.n; break;
        default: fail(e.span, fmt::format("`{}` cannot be indexed", tname(ot)));
        }
        if (auto v = eval(ix); v && v->kind == ConstValue::Kind::Int) {
            e.const_index = true;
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
            if (!a.is_ref) fail(e.span, "`&` needs a variable or a part of one");
            if (a.space == AddressSpace::Handle) fail(e.span, "cannot take the address of a texture or sampler");
            if (a.kind == Expr::Kind::Member && a.args[0]->type != kNoType && ty(a.args[0]->type).kind == Type::Kind::Vector)
                fail(e.span, "cannot take the address of a vector component");
            return e.type = t_.pointer(a.space, a.type, a.space == AddressSpace::Uniform ? Access::Read : a.access);
        }
        if (e.name == "*") {
            check(a);
            if (ty(a.type).kind != Type::Kind::Pointer) fail(e.span, fmt::format("`*` needs a pointer, found `{}`", tname(a.type)));
            e.type = ty(a.type).elem;
            e.is_ref = true;
            e.space = ty(a.type).space;
            e.access = ty(a.type).access;
            return e.type;
        }
        check_value(a);
        if (e.name == "-") {
            if (!is_numeric_like(a.type) && !is_kind(a.type, Type::Kind::Matrix)) fail(e.span, fmt::format("`-` needs a number, found `{}`", tname(a.type)));
            if (t_.scalar_of(a.type) == Scalar::U32) fail(e.span, "`-` cannot negate `u32`");
            return e.type = a.type;
        }
        if (e.name == "!") {
            if (t_.scalar_of(a.type) != Scalar::Bool || is_kind(a.type, Type::Kind::Array)) fail(e.span, fmt::format("`!` needs `bool`, found `{}`", tname(a.type)));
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
        auto mismatch = [&]() {
            fail(e.span, fmt::format("`{}` cannot combine `{}` and `{}`", op, tname(a.type), tname(b.type)));
        };
        if (op == "&&" || op == "||") {
            if (a.type != boolean() || b.type != boolean()) mismatch();
            return e.type = boolean();
        }
        if (op == "<<" || op == ">>") {
            if (!is_integer_like(a.type)) mismatch();
            const TypeId amount = t_.with_scalar(a.type, Scalar::U32);
            if (!t_.is_abstract(a.type)) {
                if (!convertible(b.type, amount)) mismatch();
                convert(b, amount, "shift amount");
                if (auto v = eval(b); v && v->kind == ConstValue::Kind::Int && (v->i < 0 || v->i >= 32))
                    fail(b.span, fmt::format("shift by {} is not less than 32", v->i));
            } else if (!is_integer_like(b.type)) {
                mismatch();
            }
            return e.type = a.type;
        }
        const bool compare = op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
        if (compare) {
            auto u = unify(a.type, b.type);
            if (!u) mismatch();
            const Type t = ty(*u);
            if (t.kind != Type::Kind::Scalar && t.kind != Type::Kind::Vector) mismatch();
            if (t.scalar == Scalar::Bool && op != "==" && op != "!=") mismatch();
            TypeId target = t_.is_abstract(*u) ? t_.concrete(*u) : *u;
            // Both abstract: compare in the abstract type's concrete form.
            convert(a, target, "left operand");
            convert(b, target, "right operand");
            return e.type = t.kind == Type::Kind::Vector ? t_.vec(t.n, Scalar::Bool) : boolean();
        }
        if (op == "&" || op == "|" || op == "^") {
            auto u = unify(a.type, b.type);
            if (!u) mismatch();
            const Scalar s = t_.scalar_of(*u);
            if (!is_integer_like(*u) && !(s == Scalar::Bool && op != "^" && (t_.is_scalar(*u) || is_kind(*u, Type::Kind::Vector)))) mismatch();
            convert(a, *u, "left operand");
            convert(b, *u, "right operand");
            return e.type = *u;
        }
        // Arithmetic: + - * / %
        const Type A = ty(a.type);
        const Type B = ty(b.type);
        const bool mat_a = A.kind == Type::Kind::Matrix, mat_b = B.kind == Type::Kind::Matrix;
        if (mat_a || mat_b) {
            if (op == "+" || op == "-") {
                auto u = unify(a.type, b.type);
                if (!u || !mat_a || !mat_b) mismatch();
                convert(a, *u, "left operand");
                convert(b, *u, "right operand");
                return e.type = *u;
            }
            if (op != "*") mismatch();
            const Scalar s = mat_a ? A.scalar : B.scalar;
            const TypeId fs = t_.scalar(s == Scalar::AbstractFloat ? Scalar::AbstractFloat : Scalar::F32);
            if (mat_a && mat_b) {
                if (A.n != B.rows) mismatch();
                const TypeId ra = a.type, rb = b.type;
                if (t_.is_abstract(ra) && !t_.is_abstract(rb)) convert(a, t_.with_scalar(ra, Scalar::F32), "left operand");
                if (t_.is_abstract(rb) && !t_.is_abstract(ra)) convert(b, t_.with_scalar(rb, Scalar::F32), "right operand");
                return e.type = t_.mat(B.n, A.rows, ty(a.type).scalar);
            }
            if (mat_a && B.kind == Type::Kind::Vector) {
                if (B.n != A.n || (!convertible(t_.scalar(B.scalar), fs) && B.scalar != Scalar::F32)) mismatch();
                convert(b, t_.vec(B.n, ty(fs).scalar == Scalar::AbstractFloat && B.scalar == Scalar::F32 ? Scalar::F32 : ty(fs).scalar), "right operand");
                if (ty(b.type).scalar == Scalar::F32 && t_.is_abstract(a.type)) convert(a, t_.with_scalar(a.type, Scalar::F32), "left operand");
                return e.type = t_.vec(A.rows, ty(a.type).scalar);
            }
            if (mat_b && A.kind == Type::Kind::Vector) {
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
            Expr& sc = mat_a ? b : a;
            if (!t_.is_scalar(sc.type) || !is_float_like(sc.type)) mismatch();
            convert(sc, t_.scalar(ty(m.type).scalar == Scalar::AbstractFloat && ty(sc.type).scalar == Scalar::F32 ? Scalar::F32 : ty(m.type).scalar),
                    "scalar operand");
            if (ty(sc.type).scalar == Scalar::F32 && t_.is_abstract(m.type)) convert(m, t_.with_scalar(m.type, Scalar::F32), "matrix operand");
            return e.type = m.type;
        }
        if (!is_numeric_like(a.type) || !is_numeric_like(b.type)) mismatch();
        if (A.kind == Type::Kind::Vector && B.kind == Type::Kind::Scalar) {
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
        check(*a);
        if (!is_kind(a->type, Type::Kind::Pointer)) guard_value(*a);
    }
    if (!e.templ) {
        if (VarDecl* v = find_local(e.name)) fail(e.span, fmt::format("`{}` is a {}, not a function", e.name, v->kind == VarKind::Param ? "parameter" : "variable"));
        auto it = globals_.find(e.name);
        if (it != globals_.end()) {
            GlobalDecl& g = *it->second;
            if (g.kind == GlobalDecl::Kind::Function) {
                if (const_context_) fail(e.span, fmt::format("function `{}` cannot be called in a constant expression", g.name));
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
                    if (std::find(callees.begin(), callees.end(), &g) == callees.end()) callees.push_back(&g);
                    call_sites_[fn_].emplace_back(&g, e.span);
                }
                return e.type = g.type;
            }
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
            concretize(a);
            const Type from = ty(a.type);
            const Type to = ty(target);
            const auto width = [](const Type& t) { return t.kind == Type::Kind::Vector ? t.n : 1u; };
            if (!is_numeric_like(a.type) || !is_numeric_like(target) || width(from) != width(to))
                fail(e.span, fmt::format("cannot bitcast `{}` to `{}`", tname(a.type), tname(target)));
            e.call = Expr::CallKind::Bitcast;
            return e.type = target;
        }
        target = resolve_type(*e.templ);
    } else {
        // Type names written without template arguments.
        auto it = globals_.find(n);
        const bool user_type = it != globals_.end();
        static const std::set<std::string, std::less<>> inferred = {"vec2", "vec3", "vec4", "array", "mat2x2", "mat2x3", "mat2x4",
                                                                    "mat3x2", "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4"};
        if (user_type || (!inferred.count(n) && (n == "bool" || n == "i32" || n == "u32" || n == "f32" || n == "f16" ||
                                                  (n.size() == 5 && n.compare(0, 3, "vec") == 0) ||
                                                  (n.size() == 7 && n.compare(0, 3, "mat") == 0)))) {
            TypeRef r;
            r.span = e.span;
            r.name = n;
            target = resolve_type(r);
        } else if (inferred.count(n)) {
            // Inferred element type: from the arguments.
            if (e.args.empty()) fail(e.span, fmt::format("`{}()` needs template arguments or values", n));
            std::optional<TypeId> elem;
            for (ExprPtr& a : e.args) {
                TypeId s = a->type;
                if (n != "array") {
                    const Type at = ty(s);
                    if (at.kind != Type::Kind::Scalar && at.kind != Type::Kind::Vector && at.kind != Type::Kind::Matrix)
                        fail(a->span, fmt::format("`{}` cannot take `{}`", n, tname(s)));
                    s = t_.scalar(at.scalar);
                }
                elem = elem ? unify(*elem, s) : std::optional<TypeId>(s);
                if (!elem) fail(a->span, fmt::format("`{}` arguments have different types", n));
            }
            if (n == "array") {
                target = t_.array(*elem, static_cast<std::uint32_t>(e.args.size()));
            } else if (n[0] == 'v') {
                const auto size = static_cast<std::uint32_t>(n[3] - '0');
                if (e.args.size() == 1 && ty(e.args[0]->type).kind == Type::Kind::Vector && ty(e.args[0]->type).n == size)
                    target = e.args[0]->type;
                else
                    target = t_.vec(size, ty(*elem).scalar);
            } else {
                Scalar s = ty(*elem).scalar;
                if (s == Scalar::AbstractInt) s = Scalar::AbstractFloat;
                target = t_.mat(static_cast<std::uint32_t>(n[3] - '0'), static_cast<std::uint32_t>(n[5] - '0'), s);
            }
        } else {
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
    e.call = Expr::CallKind::Construct;
    e.type = target;
    const std::string tn = tname(target);
    if (e.args.empty()) {
        if (!t_.is_constructible(target)) fail(e.span, fmt::format("`{}` cannot be constructed", tn));
        return target;
    }
    switch (T.kind) {
    case Type::Kind::Scalar: {
        if (e.args.size() != 1) fail(e.span, fmt::format("`{}` expects 1 argument, found {}", tn, e.args.size()));
        Expr& a = *e.args[0];
        if (!t_.is_scalar(a.type)) fail(a.span, fmt::format("cannot convert `{}` to `{}`", tname(a.type), tn));
        if (convertible(a.type, target)) {
            convert(a, target, "value");
        } else {
            concretize(a);
            if (a.type != target) e.call = Expr::CallKind::Convert;
        }
        return target;
    }
    case Type::Kind::Vector: {
        if (e.args.size() == 1 && is_kind(e.args[0]->type, Type::Kind::Vector)) {
            Expr& a = *e.args[0];
            if (ty(a.type).n != T.n) fail(a.span, fmt::format("cannot convert `{}` to `{}`", tname(a.type), tn));
            if (convertible(a.type, target)) convert(a, target, "value");
            else {
                concretize(a);
                if (a.type != target) e.call = Expr::CallKind::Convert;
            }
            return target;
        }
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
        if (e.args.size() == 1 && comps == 1) return target;  // splat
        if (comps != T.n) fail(e.span, fmt::format("`{}` needs {} components, found {}", tn, T.n, comps));
        return target;
    }
    case Type::Kind::Matrix: {
        if (e.args.size() == 1 && is_kind(e.args[0]->type, Type::Kind::Matrix)) {
            convert(*e.args[0], target, "value");
            return target;
        }
        const TypeId col = t_.vec(T.rows, T.scalar);
        const TypeId sc = t_.scalar(T.scalar);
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
        if (e.args.size() != T.count) fail(e.span, fmt::format("`{}` needs {} elements, found {}", tn, T.count, e.args.size()));
        for (ExprPtr& a : e.args) convert(*a, T.elem, fmt::format("element of `{}`", tn));
        return target;
    }
    case Type::Kind::Struct: {
        if (e.args.size() != T.fields.size())
            fail(e.span, fmt::format("`{}` has {} members, found {} arguments", tn, T.fields.size(), e.args.size()));
        for (std::size_t i = 0; i < e.args.size(); ++i)
            convert(*e.args[i], T.fields[i].type, fmt::format("member `{}` of `{}`", T.fields[i].name, tn));
        return target;
    }
    default:
        fail(e.span, fmt::format("`{}` cannot be constructed", tn));
    }
}

}  // namespace detail

tl::expected<void, Error> validate(Module& module) {
    try {
        detail::Checker c(module);
        c.run();
        return {};
    } catch (const detail::Failure& f) {
        return tl::unexpected(f.error);
    }
}

std::string Error::text() const {
    std::string out;
    if (span.line > 0) out = fmt::format("{}:{}: ", span.line, span.column);
    out += message;
    if (!label.empty()) out += fmt::format(" ({})", label);
    return out;
}

}  // namespace wgsl
