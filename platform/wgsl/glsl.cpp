#include "wgsl/glsl.hpp"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <set>

namespace wgsl {

namespace {

struct Failure {
    Error error;
};

[[noreturn]] void fail(Span span, std::string message) {
    Error e;
    e.kind = ErrorKind::Translation;
    e.span = span;
    e.message = std::move(message);
    throw Failure{std::move(e)};
}

const char* kPrelude = R"(// WGSL's integer division and remainder: x / 0 = x, x % 0 = 0, MIN / -1 = MIN.
int wgsl_div(int a, int b) { return (b == 0 || (a == int(0x80000000u) && b == -1)) ? a : a / b; }
int wgsl_mod(int a, int b) { return (b == 0 || (a == int(0x80000000u) && b == -1)) ? 0 : a - b * (a / b); }
uint wgsl_div(uint a, uint b) { return b == 0u ? a : a / b; }
uint wgsl_mod(uint a, uint b) { return b == 0u ? 0u : a % b; }
float wgsl_fmod(float a, float b) { return a - b * trunc(a / b); }
vec2 wgsl_fmod(vec2 a, vec2 b) { return a - b * trunc(a / b); }
vec3 wgsl_fmod(vec3 a, vec3 b) { return a - b * trunc(a / b); }
vec4 wgsl_fmod(vec4 a, vec4 b) { return a - b * trunc(a / b); }
)";

std::string prelude() {
    std::string out = kPrelude;
    for (const char* s : {"i", "u"}) {
        const char* scalar = s[0] == 'i' ? "int" : "uint";
        for (int n = 2; n <= 4; ++n) {
            const std::string v = fmt::format("{}vec{}", s, n);
            static const char* comp = "xyzw";
            for (const char* f : {"wgsl_div", "wgsl_mod"}) {
                std::string body;
                for (int k = 0; k < n; ++k) body += fmt::format("{}{}(a.{}, b.{})", k ? ", " : "", f, comp[k], comp[k]);
                out += fmt::format("{} {}({} a, {} b) {{ return {}({}); }}\n", v, f, v, v, v, body);
            }
            std::string dot;
            for (int k = 0; k < n; ++k) dot += fmt::format("{}a.{} * b.{}", k ? " + " : "", comp[k], comp[k]);
            out += fmt::format("{} wgsl_dot({} a, {} b) {{ return {}; }}\n", scalar, v, v, dot);
        }
    }
    return out;
}

// GLSL names are ASCII; WGSL's may hold any letters. Other bytes are spelled out.
std::string ascii(const std::string& name) {
    std::string out;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) out += c;
        else out += fmt::format("_x{:02x}", b);
    }
    return out;
}

std::string ident(const std::string& name) { return "w_" + ascii(name); }
std::string fn_ident(const std::string& name) { return "f_" + ascii(name); }

std::string float_text(double v) {
    std::string s = fmt::format("{}", static_cast<float>(v));
    if (s.find_first_of(".e") == std::string::npos && s.find("inf") == std::string::npos && s.find("nan") == std::string::npos) s += ".0";
    return s;
}

const char* dim_suffix(TexDim d) {
    switch (d) {
    case TexDim::D1: return "1D";
    case TexDim::D2: return "2D";
    case TexDim::D2Array: return "2DArray";
    case TexDim::D3: return "3D";
    case TexDim::Cube: return "Cube";
    case TexDim::CubeArray: return "CubeArray";
    }
    return "2D";
}

const char* image_format(const std::string& f) {
    static const std::map<std::string, const char*, std::less<>> formats = {
        {"rgba8unorm", "rgba8"}, {"rgba8snorm", "rgba8_snorm"}, {"rgba8uint", "rgba8ui"}, {"rgba8sint", "rgba8i"},
        {"rgba16uint", "rgba16ui"}, {"rgba16sint", "rgba16i"}, {"rgba16float", "rgba16f"}, {"r32uint", "r32ui"},
        {"r32sint", "r32i"}, {"r32float", "r32f"}, {"rg32uint", "rg32ui"}, {"rg32sint", "rg32i"}, {"rg32float", "rg32f"},
        {"rgba32uint", "rgba32ui"}, {"rgba32sint", "rgba32i"}, {"rgba32float", "rgba32f"}, {"bgra8unorm", "rgba8"}};
    auto it = formats.find(f);
    return it == formats.end() ? "rgba8" : it->second;
}

// One member of an emitted GLSL struct: a WGSL member or padding.
struct Slot {
    int field = -1;  // index into the WGSL fields, -1 for a padding word
    std::string name;
};

class Writer {
public:
    Writer(const Module& m, const GlobalDecl& entry, const GlslOptions& options)
        : m_(m), t_(m.types), entry_(entry), opt_(options) {}

    std::string run();

private:
    const Module& m_;
    const TypeTable& t_;
    const GlobalDecl& entry_;
    GlslOptions opt_;
    std::map<TypeId, std::vector<Slot>> slots_;
    std::set<const GlobalDecl*> reachable_;
    int temp_ = 0;
    const Stmt* current_loop_ = nullptr;

    const Type& ty(TypeId id) const { return t_.at(id); }

    // ---- types ----
    std::string scalar_type(Scalar s) const {
        switch (s) {
        case Scalar::Bool: return "bool";
        case Scalar::I32: case Scalar::AbstractInt: return "int";
        case Scalar::U32: return "uint";
        default: return "float";
        }
    }
    std::string vec_prefix(Scalar s) const {
        switch (s) {
        case Scalar::Bool: return "b";
        case Scalar::I32: case Scalar::AbstractInt: return "i";
        case Scalar::U32: return "u";
        default: return "";
        }
    }
    // The type without array dimensions, and the dimensions ("[4][2]").
    std::string base_type(TypeId id) const {
        const Type& t = ty(id);
        switch (t.kind) {
        case Type::Kind::Void: return "void";
        case Type::Kind::Scalar: return scalar_type(t.scalar);
        case Type::Kind::Vector: return fmt::format("{}vec{}", vec_prefix(t.scalar), t.n);
        case Type::Kind::Matrix: return fmt::format("mat{}x{}", t.n, t.rows);
        case Type::Kind::Array:
        case Type::Kind::RuntimeArray: return base_type(t.elem);
        case Type::Kind::Struct: return "S_" + ascii(t.name);
        case Type::Kind::Pointer: return base_type(t.elem);
        case Type::Kind::Sampler: return "sampler";
        case Type::Kind::ComparisonSampler: return "samplerShadow";
        case Type::Kind::Texture:
            return fmt::format("{}texture{}{}", vec_prefix(t.scalar), t.multisampled ? "2DMS" : dim_suffix(t.dim), "");
        case Type::Kind::DepthTexture: return fmt::format("texture{}", t.multisampled ? "2DMS" : dim_suffix(t.dim));
        case Type::Kind::StorageTexture: return fmt::format("{}image{}", vec_prefix(t.scalar), dim_suffix(t.dim));
        }
        return "void";
    }
    std::string dims(TypeId id) const {
        const Type& t = ty(id);
        if (t.kind == Type::Kind::Array) return fmt::format("[{}]", t.count) + dims(t.elem);
        if (t.kind == Type::Kind::RuntimeArray) return "[]" + dims(t.elem);
        if (t.kind == Type::Kind::Pointer) return dims(t.elem);
        return "";
    }
    std::string type(TypeId id) const { return base_type(id) + dims(id); }

    static std::string scalar_zero(Scalar s) {
        return s == Scalar::Bool ? "false" : s == Scalar::U32 ? "0u" : (s == Scalar::F32 || s == Scalar::AbstractFloat) ? "0.0" : "0";
    }

    std::string zero(TypeId id) {
        const Type& t = ty(id);
        switch (t.kind) {
        case Type::Kind::Scalar: return scalar_zero(t.scalar);
        case Type::Kind::Vector:
        case Type::Kind::Matrix: return fmt::format("{}({})", base_type(id), scalar_zero(t.scalar));
        case Type::Kind::Array: {
            if (t.count > 4096) fail(entry_.span, fmt::format("`{}` is too large to be zero-initialised here", t_.name(id)));
            std::string out = type(id) + "(";
            const std::string z = zero(t.elem);
            for (std::uint32_t i = 0; i < t.count; ++i) out += (i ? ", " : "") + z;
            return out + ")";
        }
        case Type::Kind::Struct: {
            std::string out = base_type(id) + "(";
            bool first = true;
            for (const Slot& s : struct_slots(id)) {
                out += (first ? "" : ", ") + (s.field < 0 ? std::string("0u") : zero(t.fields[static_cast<std::size_t>(s.field)].type));
                first = false;
            }
            return out + ")";
        }
        default: return "0";
        }
    }

    // WGSL's layout in GLSL: padding words where @align or @size move members.
    const std::vector<Slot>& struct_slots(TypeId id) {
        auto it = slots_.find(id);
        if (it != slots_.end()) return it->second;
        const Type& t = ty(id);
        std::vector<Slot> slots;
        std::uint32_t cur = 0;
        int pad = 0;
        for (std::size_t i = 0; i < t.fields.size(); ++i) {
            const StructField& f = t.fields[i];
            const std::uint32_t natural = round_up(t_.align_of(f.type), cur);
            if (f.offset > natural) {
                for (std::uint32_t k = cur; k < f.offset; k += 4) slots.push_back(Slot{-1, fmt::format("pad_{}", pad++)});
            }
            slots.push_back(Slot{static_cast<int>(i), ident(f.name)});
            cur = f.offset + t_.size_of(f.type);
            if (ty(f.type).kind == Type::Kind::RuntimeArray) cur = f.offset;
        }
        if (!t.fields.empty() && ty(t.fields.back().type).kind != Type::Kind::RuntimeArray) {
            std::uint32_t natural_align = 4;
            for (const StructField& f : t.fields) natural_align = std::max(natural_align, t_.align_of(f.type));
            const std::uint32_t natural_end = round_up(natural_align, cur);
            for (std::uint32_t k = natural_end; k < t.struct_size; k += 4) slots.push_back(Slot{-1, fmt::format("pad_{}", pad++)});
        }
        return slots_[id] = std::move(slots);
    }

    std::string struct_members(TypeId id) {
        std::string out;
        const Type& t = ty(id);
        for (const Slot& s : struct_slots(id)) {
            if (s.field < 0) out += fmt::format("    uint {};\n", s.name);
            else out += fmt::format("    {} {}{};\n", base_type(t.fields[static_cast<std::size_t>(s.field)].type), s.name,
                                    dims(t.fields[static_cast<std::size_t>(s.field)].type));
        }
        return out;
    }

    // ---- expressions ----
    static bool runtime_struct(const TypeTable& t, TypeId id) {
        return t.at(id).kind == Type::Kind::Struct && t.has_runtime_array(id);
    }

    std::string global_ref(const GlobalDecl& g) {
        const VarDecl& v = *g.var;
        if (g.kind == GlobalDecl::Kind::Var) {
            if (v.space == AddressSpace::Uniform) return ident(g.name) + ".v";
            if (v.space == AddressSpace::Storage) return runtime_struct(t_, v.type) ? ident(g.name) : ident(g.name) + ".v";
        }
        return ident(g.name);
    }

    // A constant inlined where it is used, converted when it was abstract.
    std::string inline_const(const Expr& e, const Expr& init) {
        const std::string value = expr(init);
        if (e.type == init.type) return "(" + value + ")";
        return fmt::format("{}({})", type(e.type), value);
    }

    std::string splat(const Expr& e, TypeId to) {
        const std::string s = expr(e);
        if (e.type == to) return s;
        return fmt::format("{}({})", type(to), s);
    }

    std::string literal(const Expr& e) {
        const Scalar s = ty(e.type).scalar;
        if (e.kind == Expr::Kind::Int) {
            if (s == Scalar::F32 || s == Scalar::AbstractFloat) return float_text(static_cast<double>(e.int_value));
            if (s == Scalar::U32) return fmt::format("{}u", e.int_value);
            if (e.int_value > 2147483647) return fmt::format("int({}u)", e.int_value);
            return fmt::format("{}", e.int_value);
        }
        return float_text(e.float_value);
    }

    std::string index_expr(const Expr& e) {
        const Expr& obj = *e.args[0];
        const Expr& ix = *e.args[1];
        const std::string o = expr(obj);
        const std::string i = expr(ix);
        if (e.const_index) return fmt::format("{}[{}]", o, i);
        TypeId ot = obj.type;
        if (ty(ot).kind == Type::Kind::Pointer) ot = ty(ot).elem;
        const Type& t = ty(ot);
        std::uint32_t count = 0;
        if (t.kind == Type::Kind::Array) count = t.count;
        else if (t.kind == Type::Kind::Vector || t.kind == Type::Kind::Matrix) count = t.n;
        if (t.kind == Type::Kind::RuntimeArray) return fmt::format("{}[min(uint({}), uint({}.length()) - 1u)]", o, i, o);
        return fmt::format("{}[min(uint({}), {}u)]", o, i, count - 1);
    }

    std::string binary(const Expr& e) {
        const Expr& a = *e.args[0];
        const Expr& b = *e.args[1];
        const std::string& op = e.name;
        const Type& A = ty(a.type);
        const bool vec = A.kind == Type::Kind::Vector || ty(b.type).kind == Type::Kind::Vector;
        if (op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=") {
            if (A.kind == Type::Kind::Vector) {
                static const std::map<std::string, const char*, std::less<>> fns = {
                    {"==", "equal"}, {"!=", "notEqual"}, {"<", "lessThan"}, {"<=", "lessThanEqual"}, {">", "greaterThan"}, {">=", "greaterThanEqual"}};
                return fmt::format("{}({}, {})", fns.at(op), expr(a), expr(b));
            }
            return fmt::format("({} {} {})", expr(a), op, expr(b));
        }
        if (op == "&&" || op == "||") return fmt::format("({} {} {})", expr(a), op, expr(b));
        const Scalar s = t_.scalar_of(e.type);
        if ((op == "&" || op == "|" || op == "^") && s == Scalar::Bool) {
            if (A.kind == Type::Kind::Vector)
                return fmt::format("bvec{}(uvec{}({}) {} uvec{}({}))", A.n, A.n, expr(a), op, A.n, expr(b));
            return fmt::format("bool(uint({}) {} uint({}))", expr(a), op, expr(b));
        }
        if (op == "<<" || op == ">>") return fmt::format("({} {} ({} & 31u))", expr(a), op, expr(b));
        const bool integer = s == Scalar::I32 || s == Scalar::U32 || s == Scalar::AbstractInt;
        if (integer && (op == "/" || op == "%")) {
            const char* f = op == "/" ? "wgsl_div" : "wgsl_mod";
            if (vec) return fmt::format("{}({}, {})", f, splat(a, e.type), splat(b, e.type));
            return fmt::format("{}({}, {})", f, expr(a), expr(b));
        }
        if (!integer && op == "%") return fmt::format("wgsl_fmod({}, {})", splat(a, e.type), splat(b, e.type));
        return fmt::format("({} {} {})", expr(a), op, expr(b));
    }

    std::string convert_call(const Expr& e) {
        const Expr& a = *e.args[0];
        const Scalar from = t_.scalar_of(a.type);
        const Scalar to = t_.scalar_of(e.type);
        const std::string v = expr(a);
        if (from == Scalar::F32 && to == Scalar::I32) return fmt::format("{}(clamp({}, -2147483648.0, 2147483520.0))", type(e.type), v);
        if (from == Scalar::F32 && to == Scalar::U32) return fmt::format("{}(clamp({}, 0.0, 4294967040.0))", type(e.type), v);
        return fmt::format("{}({})", type(e.type), v);
    }

    std::string construct(const Expr& e) {
        const Type& t = ty(e.type);
        if (e.args.empty()) return zero(e.type);
        std::string args;
        if (t.kind == Type::Kind::Struct) {
            std::size_t k = 0;
            bool first = true;
            for (const Slot& s : struct_slots(e.type)) {
                args += first ? "" : ", ";
                first = false;
                args += s.field < 0 ? std::string("0u") : expr(*e.args[k++]);
            }
            return fmt::format("{}({})", base_type(e.type), args);
        }
        for (std::size_t i = 0; i < e.args.size(); ++i) args += (i ? ", " : "") + expr(*e.args[i]);
        return fmt::format("{}({})", type(e.type), args);
    }

    std::string bitcast(const Expr& e) {
        const Expr& a = *e.args[0];
        const Scalar from = t_.scalar_of(a.type);
        const Scalar to = t_.scalar_of(e.type);
        const std::string v = expr(a);
        if (from == to) return v;
        if (from == Scalar::F32) return fmt::format("{}({})", to == Scalar::U32 ? "floatBitsToUint" : "floatBitsToInt", v);
        if (to == Scalar::F32) return fmt::format("{}({})", from == Scalar::U32 ? "uintBitsToFloat" : "intBitsToFloat", v);
        return fmt::format("{}({})", type(e.type), v);
    }

    std::string builtin(const Expr& e);
    std::string texture_call(const Expr& e);

    std::string expr(const Expr& e) {
        switch (e.kind) {
        case Expr::Kind::Bool: return e.bool_value ? "true" : "false";
        case Expr::Kind::Int:
        case Expr::Kind::Float: return literal(e);
        case Expr::Kind::Ident: {
            if (e.local) {
                if (e.local->kind == VarKind::Const) return inline_const(e, *e.local->init);
                if (e.local->is_pointer_alias) return expr(*e.local->init);
                return ident(e.local->name);
            }
            if (e.global) {
                if (e.global->kind == GlobalDecl::Kind::Const) return inline_const(e, *e.global->var->init);
                return global_ref(*e.global);
            }
            return ident(e.name);
        }
        case Expr::Kind::Member: {
            const Expr& obj = *e.args[0];
            TypeId ot = obj.type;
            if (ty(ot).kind == Type::Kind::Pointer) ot = ty(ot).elem;
            if (ty(ot).kind == Type::Kind::Struct) return fmt::format("{}.{}", expr(obj), ident(e.name));
            return fmt::format("{}.{}", expr(obj), e.name);
        }
        case Expr::Kind::Index: return index_expr(e);
        case Expr::Kind::Unary: {
            const Expr& a = *e.args[0];
            if (e.name == "&" || e.name == "*") return expr(a);
            if (e.name == "!" && ty(e.type).kind == Type::Kind::Vector) return fmt::format("not({})", expr(a));
            return fmt::format("({}{})", e.name, expr(a));
        }
        case Expr::Kind::Binary: return binary(e);
        case Expr::Kind::Call:
            switch (e.call) {
            case Expr::CallKind::User: {
                std::string args;
                for (std::size_t i = 0; i < e.args.size(); ++i) args += (i ? ", " : "") + expr(*e.args[i]);
                return fmt::format("{}({})", fn_ident(e.global->name), args);
            }
            case Expr::CallKind::Construct: return construct(e);
            case Expr::CallKind::Convert: return convert_call(e);
            case Expr::CallKind::Bitcast: return bitcast(e);
            case Expr::CallKind::Builtin: return builtin(e);
            case Expr::CallKind::None: break;
            }
            break;
        }
        fail(e.span, "expression cannot be translated");
    }

    // ---- statements ----
    std::string out_;
    int indent_ = 1;
    void line(const std::string& s) { out_ += std::string(static_cast<std::size_t>(indent_) * 4, ' ') + s + "\n"; }

    std::string simple(const Stmt& s) {
        switch (s.kind) {
        case Stmt::Kind::Var: {
            const VarDecl& v = *s.var;
            return fmt::format("{} {}{} = {}", base_type(v.type), ident(v.name), dims(v.type), v.init ? expr(*v.init) : zero(v.type));
        }
        case Stmt::Kind::Assign: {
            const std::string l = expr(*s.lhs);
            if (s.op == "=") return fmt::format("{} = {}", l, expr(*s.rhs));
            const std::string op = s.op.substr(0, s.op.size() - 1);
            const Scalar sc = t_.scalar_of(s.lhs->type);
            const bool integer = sc == Scalar::I32 || sc == Scalar::U32;
            const bool vec = ty(s.lhs->type).kind == Type::Kind::Vector;
            if (integer && (op == "/" || op == "%"))
                return fmt::format("{} = {}({}, {})", l, op == "/" ? "wgsl_div" : "wgsl_mod", l, vec ? splat(*s.rhs, s.lhs->type) : expr(*s.rhs));
            if (sc == Scalar::F32 && op == "%") return fmt::format("{} = wgsl_fmod({}, {})", l, l, splat(*s.rhs, s.lhs->type));
            if (op == "<<" || op == ">>") return fmt::format("{} {}= ({} & 31u)", l, op, expr(*s.rhs));
            if (sc == Scalar::Bool) {
                if (vec) {
                    const std::uint32_t n = ty(s.lhs->type).n;
                    return fmt::format("{} = bvec{}(uvec{}({}) {} uvec{}({}))", l, n, n, l, op, n, expr(*s.rhs));
                }
                return fmt::format("{} = bool(uint({}) {} uint({}))", l, l, op, expr(*s.rhs));
            }
            return fmt::format("{} {} {}", l, s.op, expr(*s.rhs));
        }
        case Stmt::Kind::Increment: return expr(*s.lhs) + "++";
        case Stmt::Kind::Decrement: return expr(*s.lhs) + "--";
        case Stmt::Kind::Call: return expr(*s.lhs);
        default: fail(s.span, "statement cannot be translated here");
        }
    }

    static bool continues(const std::vector<StmtPtr>& body) {
        for (const StmtPtr& s : body) {
            switch (s->kind) {
            case Stmt::Kind::Continue: return true;
            case Stmt::Kind::Block:
            case Stmt::Kind::If:
                if (continues(s->body) || (s->else_stmt && continues(std::vector<StmtPtr>{}) )) return true;
                if (s->else_stmt) {
                    std::vector<StmtPtr> tmp;
                    if (s->else_stmt->kind == Stmt::Kind::Continue) return true;
                    if (continues_stmt(*s->else_stmt)) return true;
                }
                break;
            case Stmt::Kind::Switch:
                for (const SwitchCase& c : s->cases) {
                    if (continues(c.body)) return true;
                }
                break;
            default: break;
            }
        }
        return false;
    }
    static bool continues_stmt(const Stmt& s) {
        if (s.kind == Stmt::Kind::Continue) return true;
        if (s.kind == Stmt::Kind::Block || s.kind == Stmt::Kind::If) {
            if (continues(s.body)) return true;
            return s.else_stmt && continues_stmt(*s.else_stmt);
        }
        if (s.kind == Stmt::Kind::Switch) {
            for (const SwitchCase& c : s.cases) {
                if (continues(c.body)) return true;
            }
        }
        return false;
    }

    void block(const std::vector<StmtPtr>& body) {
        for (const StmtPtr& s : body) stmt(*s);
    }

    void stmt(const Stmt& s) {
        switch (s.kind) {
        case Stmt::Kind::Block:
            line("{");
            ++indent_;
            block(s.body);
            --indent_;
            line("}");
            return;
        case Stmt::Kind::Var:
            if (s.var->kind == VarKind::Const || s.var->is_pointer_alias) return;
            line(simple(s) + ";");
            return;
        case Stmt::Kind::Assign:
        case Stmt::Kind::Increment:
        case Stmt::Kind::Decrement:
            line(simple(s) + ";");
            return;
        case Stmt::Kind::Call:
            if (s.lhs->call == Expr::CallKind::Builtin && s.lhs->name == "storageBarrier") {
                line("memoryBarrierBuffer();");
                line("barrier();");
                return;
            }
            if (s.lhs->call == Expr::CallKind::Builtin && s.lhs->name == "workgroupBarrier") {
                line("memoryBarrierShared();");
                line("barrier();");
                return;
            }
            line(simple(s) + ";");
            return;
        case Stmt::Kind::Phony:
            if (has_call(*s.rhs)) line(expr(*s.rhs) + ";");
            return;
        case Stmt::Kind::If: {
            line(fmt::format("if ({}) {{", expr(*s.lhs)));
            ++indent_;
            block(s.body);
            --indent_;
            if (s.else_stmt) {
                line("} else {");
                ++indent_;
                if (s.else_stmt->kind == Stmt::Kind::Block) block(s.else_stmt->body);
                else stmt(*s.else_stmt);
                --indent_;
            }
            line("}");
            return;
        }
        case Stmt::Kind::Switch: {
            line(fmt::format("switch ({}) {{", expr(*s.lhs)));
            for (const SwitchCase& c : s.cases) {
                for (const ExprPtr& sel : c.selectors) line(sel ? fmt::format("case {}:", expr(*sel)) : std::string("default:"));
                line("{");
                ++indent_;
                block(c.body);
                --indent_;
                line("}");
                ++indent_;
                line("break;");
                --indent_;
            }
            line("}");
            return;
        }
        case Stmt::Kind::Loop: {
            const bool has_continue = continues(s.body);
            const Stmt* break_if = !s.continuing.empty() && s.continuing.back()->kind == Stmt::Kind::BreakIf ? s.continuing.back().get() : nullptr;
            auto continuing = [&] {
                for (const StmtPtr& c : s.continuing) {
                    if (c.get() == break_if) line(fmt::format("if ({}) break;", expr(*c->lhs)));
                    else stmt(*c);
                }
            };
            if (!has_continue || s.continuing.empty()) {
                line("for (;;) {");
                ++indent_;
                block(s.body);
                continuing();
                --indent_;
                line("}");
                return;
            }
            // `continue` must still run the continuing block: run it at the top of the next round.
            const std::string first = fmt::format("loop_first_{}", temp_++);
            line("{");
            ++indent_;
            line(fmt::format("bool {} = true;", first));
            line("for (;;) {");
            ++indent_;
            line(fmt::format("if (!{}) {{", first));
            ++indent_;
            continuing();
            --indent_;
            line("}");
            line(fmt::format("{} = false;", first));
            block(s.body);
            --indent_;
            line("}");
            --indent_;
            line("}");
            return;
        }
        case Stmt::Kind::For: {
            const std::string init = s.init ? simple(*s.init) : "";
            const std::string cond = s.lhs ? expr(*s.lhs) : "";
            const std::string update = s.update ? simple(*s.update) : "";
            line(fmt::format("for ({}; {}; {}) {{", init, cond, update));
            ++indent_;
            block(s.body);
            --indent_;
            line("}");
            return;
        }
        case Stmt::Kind::While:
            line(fmt::format("while ({}) {{", expr(*s.lhs)));
            ++indent_;
            block(s.body);
            --indent_;
            line("}");
            return;
        case Stmt::Kind::Break: line("break;"); return;
        case Stmt::Kind::BreakIf: line(fmt::format("if ({}) break;", expr(*s.lhs))); return;
        case Stmt::Kind::Continue: line("continue;"); return;
        case Stmt::Kind::Return: line(s.lhs ? fmt::format("return {};", expr(*s.lhs)) : std::string("return;")); return;
        case Stmt::Kind::Discard: line("discard;"); return;
        case Stmt::Kind::ConstAssert: return;
        }
    }

    static bool has_call(const Expr& e) {
        if (e.kind == Expr::Kind::Call && (e.call == Expr::CallKind::User || e.call == Expr::CallKind::Builtin)) return true;
        for (const ExprPtr& a : e.args) {
            if (has_call(*a)) return true;
        }
        return false;
    }

    std::string params(const GlobalDecl& f) {
        std::string out;
        for (std::size_t i = 0; i < f.params.size(); ++i) {
            const VarDecl& p = f.params[i].var;
            const bool ptr = ty(p.type).kind == Type::Kind::Pointer;
            out += fmt::format("{}{}{} {}{}", i ? ", " : "", ptr ? "inout " : "", base_type(p.type), ident(p.name), dims(p.type));
        }
        return out;
    }

    std::string signature(const GlobalDecl& f) {
        return fmt::format("{} {}({})", type(f.type), fn_ident(f.name), params(f));
    }

    void entry_main(std::string& head);
};

std::string Writer::builtin(const Expr& e) {
    const std::string& n = e.name;
    auto a = [&](std::size_t i) { return expr(*e.args[i]); };
    auto all_args = [&] {
        std::string s;
        for (std::size_t i = 0; i < e.args.size(); ++i) s += (i ? ", " : "") + a(i);
        return s;
    };
    static const std::map<std::string, const char*, std::less<>> renamed = {
        {"inverseSqrt", "inversesqrt"}, {"round", "roundEven"}, {"faceForward", "faceforward"}, {"atan2", "atan"},
        {"dpdx", "dFdx"}, {"dpdxCoarse", "dFdxCoarse"}, {"dpdxFine", "dFdxFine"}, {"dpdy", "dFdy"},
        {"dpdyCoarse", "dFdyCoarse"}, {"dpdyFine", "dFdyFine"}, {"fwidth", "fwidth"}, {"fwidthCoarse", "fwidthCoarse"},
        {"fwidthFine", "fwidthFine"}, {"reverseBits", "bitfieldReverse"}, {"pack4x8snorm", "packSnorm4x8"},
        {"pack4x8unorm", "packUnorm4x8"}, {"pack2x16snorm", "packSnorm2x16"}, {"pack2x16unorm", "packUnorm2x16"},
        {"pack2x16float", "packHalf2x16"}, {"unpack4x8snorm", "unpackSnorm4x8"}, {"unpack4x8unorm", "unpackUnorm4x8"},
        {"unpack2x16snorm", "unpackSnorm2x16"}, {"unpack2x16unorm", "unpackUnorm2x16"}, {"unpack2x16float", "unpackHalf2x16"}};
    if (auto it = renamed.find(n); it != renamed.end()) return fmt::format("{}({})", it->second, all_args());
    if (n.compare(0, 7, "texture") == 0) return texture_call(e);
    if (n == "saturate") return fmt::format("clamp({}, 0.0, 1.0)", a(0));
    if (n == "clamp") return fmt::format("min(max({}, {}), {})", a(0), a(1), a(2));
    if (n == "all" || n == "any") return ty(e.args[0]->type).kind == Type::Kind::Vector ? fmt::format("{}({})", n, a(0)) : a(0);
    if (n == "select") {
        if (ty(e.args[2]->type).kind == Type::Kind::Vector) return fmt::format("mix({}, {}, {})", a(0), a(1), a(2));
        return fmt::format("({} ? {} : {})", a(2), a(1), a(0));
    }
    if (n == "dot" && t_.scalar_of(e.type) != Scalar::F32) return fmt::format("wgsl_dot({}, {})", a(0), a(1));
    if (n == "countOneBits") return fmt::format("{}(bitCount({}))", type(e.type), a(0));
    if (n == "firstLeadingBit") return fmt::format("{}(findMSB({}))", type(e.type), a(0));
    if (n == "firstTrailingBit") return fmt::format("{}(findLSB({}))", type(e.type), a(0));
    if (n == "extractBits" || n == "insertBits") {
        const std::size_t k = n == "extractBits" ? 1 : 2;
        const std::string o = fmt::format("min({}, 32u)", a(k));
        const std::string c = fmt::format("min({}, 32u - {})", a(k + 1), o);
        if (n == "extractBits") return fmt::format("bitfieldExtract({}, int({}), int({}))", a(0), o, c);
        return fmt::format("bitfieldInsert({}, {}, int({}), int({}))", a(0), a(1), o, c);
    }
    if (n == "quantizeToF16") {
        if (ty(e.type).kind != Type::Kind::Scalar) fail(e.span, "`quantizeToF16` of a vector is not supported");
        return fmt::format("unpackHalf2x16(packHalf2x16(vec2({}, 0.0))).x", a(0));
    }
    if (n == "arrayLength") return fmt::format("uint({}.length())", a(0));
    if (n == "workgroupBarrier" || n == "storageBarrier") return "barrier()";
    return fmt::format("{}({})", n, all_args());
}

std::string Writer::texture_call(const Expr& e) {
    const std::string& n = e.name;
    std::size_t i = 0;
    if (n == "textureGather" && ty(e.args[0]->type).kind != Type::Kind::Texture && ty(e.args[0]->type).kind != Type::Kind::DepthTexture) i = 1;
    const Expr& tex = *e.args[i];
    const Type& T = ty(tex.type);
    const std::string t = expr(tex);
    const bool depth = T.kind == Type::Kind::DepthTexture;
    const bool arrayed = T.dim == TexDim::D2Array || T.dim == TexDim::CubeArray;
    const bool storage = T.kind == Type::Kind::StorageTexture;
    auto arg = [&](std::size_t k) { return expr(*e.args[k]); };
    const std::size_t after = i + 1;
    if (n == "textureDimensions") {
        const std::string lv = e.args.size() > after ? fmt::format("int({})", arg(after)) : "0";
        std::string size = storage ? fmt::format("imageSize({})", t) : T.multisampled ? fmt::format("textureSize({})", t) : fmt::format("textureSize({}, {})", t, lv);
        if (T.dim == TexDim::D1) return fmt::format("uint({})", size);
        if (T.dim == TexDim::D3) return fmt::format("uvec3({})", size);
        if (arrayed) size += ".xy";
        return fmt::format("uvec2({})", size);
    }
    if (n == "textureNumLayers") return storage ? fmt::format("uint(imageSize({}).z)", t) : fmt::format("uint(textureSize({}, 0).z)", t);
    if (n == "textureNumLevels") return fmt::format("uint(textureQueryLevels({}))", t);
    if (n == "textureNumSamples") return fmt::format("uint(textureSamples({}))", t);
    const std::uint32_t dims_n = T.dim == TexDim::D1 ? 1 : (T.dim == TexDim::D3) ? 3 : 2;
    const std::string ivec = dims_n == 1 ? "int" : fmt::format("ivec{}", dims_n + (arrayed ? 1 : 0));
    if (n == "textureLoad" || n == "textureStore") {
        std::string c = fmt::format("{}({})", dims_n == 1 ? "int" : fmt::format("ivec{}", dims_n), arg(after));
        std::size_t k = after + 1;
        if (arrayed) c = fmt::format("{}({}, int({}))", ivec, c, arg(k++));
        if (storage) {
            const std::string size = fmt::format("imageSize({})", t);
            const std::string clamped = fmt::format("clamp({}, {}(0), {} - 1)", c, ivec, size);
            if (n == "textureStore") return fmt::format("imageStore({}, {}, {})", t, clamped, arg(k));
            return fmt::format("imageLoad({}, {})", t, clamped);
        }
        std::string result;
        if (T.multisampled) {
            result = fmt::format("texelFetch({}, clamp({}, {}(0), textureSize({}) - 1), int({}))", t, c, ivec, t, arg(k));
        } else {
            const std::string lv = fmt::format("clamp(int({}), 0, textureQueryLevels({}) - 1)", arg(k), t);
            result = fmt::format("texelFetch({}, clamp({}, {}(0), textureSize({}, {}) - 1), {})", t, c, ivec, t, lv, lv);
        }
        return depth ? result + ".x" : result;
    }
    // Sampling: a combined sampler from the texture and the sampler.
    const std::string sampler = arg(after);
    const bool compare = n == "textureSampleCompare" || n == "textureSampleCompareLevel" || n == "textureGatherCompare";
    const std::string kind = fmt::format("{}sampler{}{}", T.kind == Type::Kind::Texture ? vec_prefix(T.scalar) : "", dim_suffix(T.dim), compare ? "Shadow" : "");
    const std::string combined = fmt::format("{}({}, {})", kind, t, sampler);
    std::size_t k = after + 1;
    std::string coords = arg(k++);
    if (arrayed) {
        const std::string index = fmt::format("float({})", arg(k++));
        coords = fmt::format("vec{}({}, {})", T.dim == TexDim::CubeArray ? 4 : 3, coords, index);
    }
    const std::size_t coord_n = (T.dim == TexDim::D1 ? 1 : T.dim == TexDim::D2 ? 2 : 3) + (T.dim == TexDim::CubeArray ? 1 : 0) + (T.dim == TexDim::D2Array ? 0 : 0);
    (void)coord_n;
    auto has = [&](std::size_t idx) { return e.args.size() > idx; };
    const char* pick = depth ? ".x" : "";
    if (n == "textureSample") {
        if (has(k)) return fmt::format("textureOffset({}, {}, {}){}", combined, coords, arg(k), pick);
        return fmt::format("texture({}, {}){}", combined, coords, pick);
    }
    if (n == "textureSampleBias") {
        if (has(k + 1)) return fmt::format("textureOffset({}, {}, {}, {})", combined, coords, arg(k + 1), arg(k));
        return fmt::format("texture({}, {}, {})", combined, coords, arg(k));
    }
    if (n == "textureSampleLevel") {
        const std::string lv = depth ? fmt::format("float({})", arg(k)) : arg(k);
        if (has(k + 1)) return fmt::format("textureLodOffset({}, {}, {}, {}){}", combined, coords, lv, arg(k + 1), pick);
        return fmt::format("textureLod({}, {}, {}){}", combined, coords, lv, pick);
    }
    if (n == "textureSampleGrad") {
        if (has(k + 2)) return fmt::format("textureGradOffset({}, {}, {}, {}, {})", combined, coords, arg(k), arg(k + 1), arg(k + 2));
        return fmt::format("textureGrad({}, {}, {}, {})", combined, coords, arg(k), arg(k + 1));
    }
    if (n == "textureSampleBaseClampToEdge") {
        const std::string half = fmt::format("(vec2(0.5) / vec2(textureSize({}, 0)))", t);
        return fmt::format("textureLod({}, clamp({}, {}, vec2(1.0) - {}), 0.0)", combined, coords, half, half);
    }
    if (n == "textureGather") {
        const std::string comp = i == 1 ? fmt::format("int({})", arg(0)) : "0";
        if (has(k)) return fmt::format("textureGatherOffset({}, {}, {}, {})", combined, coords, arg(k), comp);
        return fmt::format("textureGather({}, {}, {})", combined, coords, comp);
    }
    // Depth comparisons.
    const std::string ref = arg(k++);
    const bool offset = has(k);
    const std::string off = offset ? arg(k) : "";
    if (n == "textureGatherCompare") {
        if (offset) return fmt::format("textureGatherOffset({}, {}, {}, {})", combined, coords, ref, off);
        return fmt::format("textureGather({}, {}, {})", combined, coords, ref);
    }
    if (T.dim == TexDim::CubeArray) return fmt::format("texture({}, {}, {})", combined, coords, ref);
    const std::string with_ref = fmt::format("vec{}({}, {})", T.dim == TexDim::D2 ? 3 : 4, coords, ref);
    if (n == "textureSampleCompare") {
        if (offset) return fmt::format("textureOffset({}, {}, {})", combined, with_ref, off);
        return fmt::format("texture({}, {})", combined, with_ref);
    }
    // textureSampleCompareLevel: level 0, by zero gradients (GLSL has no Lod form for every kind).
    const std::string zero_grad = T.dim == TexDim::Cube ? "vec3(0.0)" : "vec2(0.0)";
    if (offset) return fmt::format("textureGradOffset({}, {}, {}, {}, {})", combined, with_ref, zero_grad, zero_grad, off);
    return fmt::format("textureGrad({}, {}, {}, {})", combined, with_ref, zero_grad, zero_grad);
}

void Writer::entry_main(std::string& head) {
    const GlobalDecl& f = entry_;
    const Stage stage = f.stage;
    std::string body;
    auto builtin_in = [&](const std::string& b) -> std::string {
        if (b == "vertex_index") return "uint(gl_VertexIndex)";
        if (b == "instance_index") return "uint(gl_InstanceIndex)";
        if (b == "position") return "gl_FragCoord";
        if (b == "front_facing") return "gl_FrontFacing";
        if (b == "sample_index") return "uint(gl_SampleID)";
        if (b == "sample_mask") return "uint(gl_SampleMaskIn[0])";
        if (b == "local_invocation_id") return "gl_LocalInvocationID";
        if (b == "local_invocation_index") return "gl_LocalInvocationIndex";
        if (b == "global_invocation_id") return "gl_GlobalInvocationID";
        if (b == "workgroup_id") return "gl_WorkGroupID";
        if (b == "num_workgroups") return "gl_NumWorkGroups";
        fail(f.span, fmt::format("built-in `{}` cannot be translated", b));
    };
    auto qualifiers = [&](const std::string& interpolate, const std::string& sampling, bool input) {
        const bool between = (stage == Stage::Vertex && !input) || (stage == Stage::Fragment && input);
        if (!between) return std::string();
        std::string q;
        if (interpolate == "flat") q = "flat ";
        else if (interpolate == "linear") q = "noperspective ";
        if (sampling == "centroid") q += "centroid ";
        else if (sampling == "sample") q += "sample ";
        return q;
    };
    auto location_in = [&](int loc, TypeId vtype, const std::string& interpolate, const std::string& sampling) {
        const std::string name = fmt::format("in_{}", loc);
        head += fmt::format("layout(location = {}) {}in {} {};\n", loc, qualifiers(interpolate, sampling, true), type(vtype), name);
        return name;
    };
    std::string args;
    for (std::size_t i = 0; i < f.params.size(); ++i) {
        const VarDecl& p = f.params[i].var;
        std::string value;
        if (ty(p.type).kind == Type::Kind::Struct) {
            std::string members;
            bool first = true;
            for (const Slot& s : struct_slots(p.type)) {
                members += first ? "" : ", ";
                first = false;
                if (s.field < 0) {
                    members += "0u";
                    continue;
                }
                const StructField& fl = ty(p.type).fields[static_cast<std::size_t>(s.field)];
                members += fl.builtin.empty() ? location_in(fl.location, fl.type, fl.interpolate, fl.sampling) : builtin_in(fl.builtin);
            }
            value = fmt::format("{}({})", base_type(p.type), members);
        } else {
            value = p.io.builtin.empty() ? location_in(p.io.location, p.type, p.io.interpolate, p.io.sampling) : builtin_in(p.io.builtin);
        }
        args += (i ? ", " : "") + value;
    }
    const std::string call = fmt::format("{}({})", fn_ident(f.name), args);
    if (f.type == t_.void_type()) {
        body += fmt::format("    {};\n", call);
    } else {
        body += fmt::format("    {} result = {};\n", type(f.type), call);
        auto output = [&](const std::string& value, TypeId vtype, int loc, const std::string& b, const std::string& interpolate,
                          const std::string& sampling, bool invariant) {
            if (b == "position") {
                if (invariant) head += "invariant gl_Position;\n";
                body += fmt::format("    gl_Position = {};\n", value);
                if (opt_.flip_vertex_y) body += "    gl_Position.y = -gl_Position.y;\n";
            } else if (b == "frag_depth") {
                body += fmt::format("    gl_FragDepth = {};\n", value);
            } else if (b == "sample_mask") {
                body += fmt::format("    gl_SampleMask[0] = int({});\n", value);
            } else if (!b.empty()) {
                fail(f.span, fmt::format("built-in output `{}` cannot be translated", b));
            } else {
                head += fmt::format("layout(location = {}) {}out {} out_{};\n", loc, qualifiers(interpolate, sampling, false), type(vtype), loc);
                body += fmt::format("    out_{} = {};\n", loc, value);
            }
        };
        if (ty(f.type).kind == Type::Kind::Struct) {
            for (const StructField& fl : ty(f.type).fields)
                output("result." + ident(fl.name), fl.type, fl.location, fl.builtin, fl.interpolate, fl.sampling, fl.invariant);
        } else {
            const IoAttrs& io = f.return_io;
            output("result", f.type, io.location, io.builtin, io.interpolate, io.sampling, io.invariant);
        }
    }
    head += "void main() {\n" + body + "}\n";
}

std::string Writer::run() {
    // Everything the entry point reaches.
    std::vector<const GlobalDecl*> todo{&entry_};
    while (!todo.empty()) {
        const GlobalDecl* f = todo.back();
        todo.pop_back();
        if (!reachable_.insert(f).second) continue;
        for (const GlobalDecl* c : f->callees) todo.push_back(c);
    }
    std::set<const GlobalDecl*> used;
    for (const GlobalDecl* f : reachable_) used.insert(f->globals_used.begin(), f->globals_used.end());

    std::string head = "#version 450\n#extension GL_EXT_samplerless_texture_functions : require\n";
    if (entry_.stage == Stage::Compute)
        head += fmt::format("layout(local_size_x = {}, local_size_y = {}, local_size_z = {}) in;\n", entry_.workgroup_size[0],
                            entry_.workgroup_size[1], entry_.workgroup_size[2]);
    head += prelude();

    // Structs in dependency order.
    std::set<TypeId> emitted;
    std::function<void(TypeId)> emit_struct = [&](TypeId id) {
        const Type& t = ty(id);
        if (t.kind == Type::Kind::Array || t.kind == Type::Kind::RuntimeArray || t.kind == Type::Kind::Pointer) {
            emit_struct(t.elem);
            return;
        }
        if (t.kind != Type::Kind::Struct || emitted.count(id)) return;
        emitted.insert(id);
        for (const StructField& f : t.fields) emit_struct(f.type);
        if (t_.has_runtime_array(id)) return;  // only ever the body of a storage block
        head += fmt::format("struct {} {{\n{}}};\n", base_type(id), struct_members(id));
    };
    for (const auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Struct) emit_struct(d->type);
    }
    for (const auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Override) {
            const VarDecl& v = *d->var;
            head += fmt::format("layout(constant_id = {}) const {} {} = {};\n", d->override_id, type(v.type), ident(d->name),
                                v.init ? expr(*v.init) : zero(v.type));
        }
    }
    for (const auto& d : m_.decls) {
        if (d->kind != GlobalDecl::Kind::Var || !used.count(d.get())) continue;
        const VarDecl& v = *d->var;
        const std::string name = ident(d->name);
        switch (v.space) {
        case AddressSpace::Uniform:
            head += fmt::format("layout(set = {}, binding = {}, std140) uniform B_{} {{ {} v{}; }} {};\n", d->group, d->binding, ascii(d->name),
                                base_type(v.type), dims(v.type), name);
            break;
        case AddressSpace::Storage: {
            const char* ro = v.access == Access::Read ? "readonly " : "";
            if (runtime_struct(t_, v.type)) {
                head += fmt::format("layout(set = {}, binding = {}, std430) {}buffer B_{} {{\n{}}} {};\n", d->group, d->binding, ro, ascii(d->name),
                                    struct_members(v.type), name);
            } else {
                head += fmt::format("layout(set = {}, binding = {}, std430) {}buffer B_{} {{ {} v{}; }} {};\n", d->group, d->binding, ro,
                                    ascii(d->name), base_type(v.type), dims(v.type), name);
            }
            break;
        }
        case AddressSpace::Handle: {
            const Type& t = ty(v.type);
            if (t.kind == Type::Kind::StorageTexture) {
                const char* access = t.access == Access::Write ? "writeonly " : t.access == Access::Read ? "readonly " : "";
                head += fmt::format("layout(set = {}, binding = {}, {}) uniform {}{} {};\n", d->group, d->binding, image_format(t.format),
                                    access, base_type(v.type), name);
            } else {
                head += fmt::format("layout(set = {}, binding = {}) uniform {} {};\n", d->group, d->binding, base_type(v.type), name);
            }
            break;
        }
        case AddressSpace::Private:
            head += fmt::format("{} {}{} = {};\n", base_type(v.type), name, dims(v.type), v.init ? expr(*v.init) : zero(v.type));
            break;
        case AddressSpace::Workgroup:
            head += fmt::format("shared {} {}{};\n", base_type(v.type), name, dims(v.type));
            break;
        case AddressSpace::Function:
            break;
        }
    }
    // Prototypes first: WGSL functions may call ones declared later.
    for (const auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Function && reachable_.count(d.get())) head += signature(*d) + ";\n";
    }
    for (const auto& d : m_.decls) {
        if (d->kind != GlobalDecl::Kind::Function || !reachable_.count(d.get())) continue;
        out_.clear();
        indent_ = 1;
        block(d->body);
        head += signature(*d) + " {\n" + out_ + "}\n";
    }
    entry_main(head);
    return head;
}

}  // namespace

tl::expected<std::string, Error> to_glsl(const Module& m, std::string_view entry_point, const GlslOptions& options) {
    const GlobalDecl* entry = nullptr;
    for (const auto& d : m.decls) {
        if (d->kind == GlobalDecl::Kind::Function && d->name == entry_point && d->stage != Stage::None) entry = d.get();
    }
    if (!entry) {
        Error e;
        e.kind = ErrorKind::Translation;
        e.message = fmt::format("no entry point `{}`", entry_point);
        return tl::unexpected(e);
    }
    try {
        Writer w(m, *entry, options);
        return w.run();
    } catch (const Failure& f) {
        return tl::unexpected(f.error);
    }
}

}  // namespace wgsl
