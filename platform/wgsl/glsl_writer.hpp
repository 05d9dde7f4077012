/*
 * Turns the syntax tree of one entry point into GLSL text by walking it recursively: stmt()
 * appends indented lines to out_, and expr() returns the text of an expression for its caller to
 * place. Types are printed in two halves, base_type() before a name and dims() after it.
 * Translating is not free of side effects, because expr() and zero() also collect helper functions
 * and the types that need them. The collected helpers are therefore complete only once the code
 * using them has been translated, yet GLSL wants them declared ahead of that code.
 */
#pragma once
// Internal to the GLSL translator: the writer of one entry point, shared by
// glsl.cpp (declarations, statements, the entry point) and glsl_builtins.cpp
// (built-in functions and textures). Not for callers of the library.

#include "wgsl/ast.hpp"
#include "wgsl/glsl.hpp"

#include <fmt/format.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace wgsl::glsl_detail {

struct Failure {
    Error error;
};

// Does not return, which is why expr() and simple() can end in a call to it without giving a
// value.
[[noreturn]] void fail(Span span, std::string message);
std::string prelude();
std::string ascii(const std::string& name);
std::string ident(const std::string& name);
std::string fn_ident(const std::string& name);
std::string float_text(double v);
const char* dim_suffix(TexDim d);
const char* image_format(const std::string& f);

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
    // The module, its type table and the entry point are held by reference and must outlive the
    // writer; the options are copied.
    const Module& m_;
    const TypeTable& t_;
    const GlobalDecl& entry_;
    GlslOptions opt_;
    // Filled by struct_slots() on first use. zero() and construct() walk a returned list while
    // nested structs add new entries, so the container must keep references valid on insertion, as
    // std::map does.
    std::map<TypeId, std::vector<Slot>> slots_;
    std::set<const GlobalDecl*> reachable_;
    std::set<TypeId> uniform_loads_;  // the types workgroupUniformLoad reads
    // Large arrays are zeroed by a loop in a function of their own, in the
    // order they were first needed (an element's before its array's).
    std::set<TypeId> zero_arrays_;
    // A type is entered when its helper is written, so a second call with the same result type
    // adds no second definition.
    std::set<TypeId> split_helpers_;  // modf and frexp, by result type
    std::string zero_helpers_;        // and the helpers of modf and frexp
    std::string main_prologue_;  // large private arrays, zeroed as main() starts
    // Counts up across the whole writer, which keeps the loop_first_ names of nested loops apart.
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
        // GLSL, like WGSL, names columns first and rows second.
        case Type::Kind::Matrix: return fmt::format("mat{}x{}", t.n, t.rows);
        case Type::Kind::Array:
        case Type::Kind::RuntimeArray: return base_type(t.elem);
        // Built-in result structs are named "__modf_result_f32" and the like;
        // GLSL keeps names with "__" for itself.
        case Type::Kind::Struct: return t.name.compare(0, 2, "__") == 0 ? "S_wgsl" + t.name.substr(1) : "S_" + ascii(t.name);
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
        // The outer dimension is printed first, as GLSL reads array sizes from left to right.
        if (t.kind == Type::Kind::Array) return fmt::format("[{}]", t.count) + dims(t.elem);
        if (t.kind == Type::Kind::RuntimeArray) return "[]" + dims(t.elem);
        if (t.kind == Type::Kind::Pointer) return dims(t.elem);
        return "";
    }
    // Base and dimensions joined, as in "float[4]", is the form for constructors, return types and
    // helper parameters, where no name stands between the two.
    std::string type(TypeId id) const { return base_type(id) + dims(id); }

    static std::string scalar_zero(Scalar s) {
        return s == Scalar::Bool ? "false" : s == Scalar::U32 ? "0u" : (s == Scalar::F32 || s == Scalar::AbstractFloat) ? "0.0" : "0";
    }

    // An array of up to 64 elements is zeroed by a constructor that lists them; from 65 on a
    // helper with a loop is called.
    static constexpr std::uint32_t kLongestZeroList = 64;
    // Gives an expression, so it can stand as an initialiser or inside another constructor. It may
    // append to zero_helpers_ on the way.
    std::string zero(TypeId id) {
        const Type& t = ty(id);
        switch (t.kind) {
        case Type::Kind::Scalar: return scalar_zero(t.scalar);
        case Type::Kind::Vector:
        // One scalar is enough for both: a vector repeats it, and a matrix puts it on the diagonal
        // with zeros elsewhere.
        case Type::Kind::Matrix: return fmt::format("{}({})", base_type(id), scalar_zero(t.scalar));
        case Type::Kind::Array: {
            // The element comes first because its own helper, if it needs one, must be written
            // before the helper that calls it.
            const std::string z = zero(t.elem);
            if (t.count > kLongestZeroList) {
                // The type id makes the helper's name unique, and the set keeps it from being
                // defined twice.
                if (zero_arrays_.insert(id).second)
                    zero_helpers_ += fmt::format("{} wgsl_zero_{}() {{ {} a{}; for (int i = 0; i < {}; ++i) a[i] = {}; return a; }}\n", type(id), id,
                                                 base_type(id), dims(id), t.count, z);
                return fmt::format("wgsl_zero_{}()", id);
            }
            std::string out = type(id) + "(";
            for (std::uint32_t i = 0; i < t.count; ++i) out += (i ? ", " : "") + z;
            return out + ")";
        }
        case Type::Kind::Struct: {
            std::string out = base_type(id) + "(";
            bool first = true;
            for (const Slot& s : struct_slots(id)) {
                // GLSL constructors need a value for padding words as well, and those are uints.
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
                // The words start at the end of the previous member, not at the natural offset,
                // because a uint needs only 4-byte alignment and would be placed there anyway. The
                // counter runs on through the loop for the tail, so no two padding words of a
                // struct share a name.
                for (std::uint32_t k = cur; k < f.offset; k += 4) slots.push_back(Slot{-1, fmt::format("pad_{}", pad++)});
            }
            slots.push_back(Slot{static_cast<int>(i), ident(f.name)});
            cur = f.offset + t_.size_of(f.type);
            // A runtime array has no fixed size to step over; it can only be the last member.
            if (ty(f.type).kind == Type::Kind::RuntimeArray) cur = f.offset;
        }
        // Fills up a struct whose size goes beyond its natural end, for instance through @size on
        // the last member. A lone f32 with @size(16) ends at 4 and gets three words. Nothing may
        // follow a runtime array, so such a struct gets no tail.
        if (!t.fields.empty() && ty(t.fields.back().type).kind != Type::Kind::RuntimeArray) {
            std::uint32_t natural_align = 4;
            for (const StructField& f : t.fields) natural_align = std::max(natural_align, t_.align_of(f.type));
            const std::uint32_t natural_end = round_up(natural_align, cur);
            for (std::uint32_t k = natural_end; k < t.struct_size; k += 4) slots.push_back(Slot{-1, fmt::format("pad_{}", pad++)});
        }
        return slots_[id] = std::move(slots);
    }

    // Uses the same slots and names as the constructors and member accesses, so a change to the
    // naming has to be made in struct_slots() and expr() together.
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

    // Uniform and storage variables live in a block and are reached through its member v. For a
    // struct with a runtime array the members stand directly in the block, so the block's name
    // alone takes the struct's place. The block declarations have to follow the same shape.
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
        if (e.type == init.type) return "(" + expr(init) + ")";
        // GLSL converts no arrays: convert an abstract array's elements one by one.
        if (ty(e.type).kind == Type::Kind::Array && init.kind == Expr::Kind::Call && !init.args.empty()) {
            std::string items;
            for (std::size_t i = 0; i < init.args.size(); ++i)
                items += fmt::format("{}{}({})", i ? ", " : "", type(ty(e.type).elem), expr(*init.args[i]));
            return fmt::format("{}({})", type(e.type), items);
        }
        return fmt::format("{}({})", type(e.type), expr(init));
    }

    // Widens a scalar operand to the vector type of the result, because the wgsl_ helpers take two
    // operands of the same type. An operand that already has the type is printed as it is.
    std::string splat(const Expr& e, TypeId to) {
        const std::string s = expr(e);
        if (e.type == to) return s;
        return fmt::format("{}({})", type(to), s);
    }

    std::string literal(const Expr& e) {
        const Scalar s = ty(e.type).scalar;
        if (e.kind == Expr::Kind::Int) {
            // A whole number used as a float must be printed as one, or GLSL would see an int.
            if (s == Scalar::F32 || s == Scalar::AbstractFloat) return float_text(static_cast<double>(e.int_value));
            if (s == Scalar::U32) return fmt::format("{}u", e.int_value);
            // Reached for 2147483648 under a minus sign. The value does not fit an int, so it goes
            // through uint, which keeps the bits: int(2147483648u) is already the smallest int,
            // and negating it gives the same value again.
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
        // A constant index is printed without a clamp.
        if (e.const_index) return fmt::format("{}[{}]", o, i);
        TypeId ot = obj.type;
        // WGSL lets a pointer to an array or vector be indexed directly; the length comes from the
        // type it points to.
        if (ty(ot).kind == Type::Kind::Pointer) ot = ty(ot).elem;
        const Type& t = ty(ot);
        std::uint32_t count = 0;
        if (t.kind == Type::Kind::Array) count = t.count;
        else if (t.kind == Type::Kind::Vector || t.kind == Type::Kind::Matrix) count = t.n;
        // The length is known only when the shader runs, so it is asked for in the index itself.
        if (t.kind == Type::Kind::RuntimeArray) return fmt::format("{}[min(uint({}), uint({}.length()) - 1u)]", o, i, o);
        // Going through uint needs one comparison for both ends: with 4 elements, index -1 becomes
        // 4294967295 and then 3, the same as index 7. For a matrix n is the number of columns,
        // which is what the index selects.
        return fmt::format("{}[min(uint({}), {}u)]", o, i, count - 1);
    }

    std::string binary(const Expr& e) {
        const Expr& a = *e.args[0];
        const Expr& b = *e.args[1];
        const std::string& op = e.name;
        const Type& A = ty(a.type);
        const bool vec = A.kind == Type::Kind::Vector || ty(b.type).kind == Type::Kind::Vector;
        if (op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=") {
            // GLSL's == on vectors gives a single bool and its < takes no vectors, while WGSL
            // compares per component. The functions do that and return a boolean vector.
            if (A.kind == Type::Kind::Vector) {
                static const std::map<std::string, const char*, std::less<>> fns = {
                    {"==", "equal"}, {"!=", "notEqual"}, {"<", "lessThan"}, {"<=", "lessThanEqual"}, {">", "greaterThan"}, {">=", "greaterThanEqual"}};
                return fmt::format("{}({}, {})", fns.at(op), expr(a), expr(b));
            }
            return fmt::format("({} {} {})", expr(a), op, expr(b));
        }
        if (op == "&&" || op == "||") return fmt::format("({} {} {})", expr(a), op, expr(b));
        const Scalar s = t_.scalar_of(e.type);
        // GLSL has no bitwise operators on bool. The detour through uint, unlike && and ||, still
        // evaluates both sides, as WGSL asks.
        if ((op == "&" || op == "|" || op == "^") && s == Scalar::Bool) {
            if (A.kind == Type::Kind::Vector)
                return fmt::format("bvec{}(uvec{}({}) {} uvec{}({}))", A.n, A.n, expr(a), op, A.n, expr(b));
            return fmt::format("bool(uint({}) {} uint({}))", expr(a), op, expr(b));
        }
        // WGSL takes the shift amount modulo 32, GLSL leaves 32 and more undefined. A shift by 33
        // becomes 33 & 31 = 1.
        if (op == "<<" || op == ">>") return fmt::format("({} {} ({} & 31u))", expr(a), op, expr(b));
        const bool integer = s == Scalar::I32 || s == Scalar::U32 || s == Scalar::AbstractInt;
        if (integer && (op == "/" || op == "%")) {
            const char* f = op == "/" ? "wgsl_div" : "wgsl_mod";
            // Either side may be the scalar, so both are widened to the result type.
            if (vec) return fmt::format("{}({}, {})", f, splat(a, e.type), splat(b, e.type));
            return fmt::format("{}({}, {})", f, expr(a), expr(b));
        }
        // GLSL has no % for floats, so the remainder comes from a helper.
        if (!integer && op == "%") return fmt::format("wgsl_fmod({}, {})", splat(a, e.type), splat(b, e.type));
        return fmt::format("({} {} {})", expr(a), op, expr(b));
    }

    std::string convert_call(const Expr& e) {
        const Expr& a = *e.args[0];
        const Scalar from = t_.scalar_of(a.type);
        const Scalar to = t_.scalar_of(e.type);
        const std::string v = expr(a);
        // An out-of-range conversion is undefined in GLSL. The upper bound is the largest float
        // below 2^31, which is 2^31 - 128; 2147483647.0 would round up to 2^31 and be out of range
        // itself. So 3e9 gives 2147483520.
        if (from == Scalar::F32 && to == Scalar::I32) return fmt::format("{}(clamp({}, -2147483648.0, 2147483520.0))", type(e.type), v);
        // The same for uint, with 2^32 - 256 as the largest float below 2^32; negative values
        // become 0.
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
            // k counts the WGSL arguments and moves only on real members, so padding in between
            // does not shift them: slots a, pad, b with arguments x and y give (x, 0u, y).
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

    // Between int and uint the plain constructor already keeps the bits; only steps to or from
    // float need GLSL's functions for reinterpreting them.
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
        // A scalar with a known value is printed as that value before its form is looked at, so
        // neither its operands nor a named constant behind it appear in the output. Vectors and
        // other composites go on to the switch.
        if (e.folded && ty(e.type).kind == Type::Kind::Scalar) {
            switch (ty(e.type).scalar) {
            case Scalar::F32: return float_text(*e.folded);
            case Scalar::I32: return fmt::format("{}", static_cast<std::int64_t>(*e.folded));
            case Scalar::U32: return fmt::format("{}u", static_cast<std::int64_t>(*e.folded));
            case Scalar::Bool: return *e.folded != 0 ? "true" : "false";
            default: break;
            }
        }
        switch (e.kind) {
        case Expr::Kind::Bool: return e.bool_value ? "true" : "false";
        case Expr::Kind::Int:
        case Expr::Kind::Float: return literal(e);
        case Expr::Kind::Ident: {
            if (e.local) {
                // Constants and pointer aliases have no GLSL variable: stmt() leaves their
                // declarations out, and the initialiser is put in here wherever the name is used.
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
            // Struct members go through ident() to match the names given in struct_slots(). On
            // anything else the name is a swizzle such as xyz and must stay as written.
            if (ty(ot).kind == Type::Kind::Struct) return fmt::format("{}.{}", expr(obj), ident(e.name));
            return fmt::format("{}.{}", expr(obj), e.name);
        }
        case Expr::Kind::Index: return index_expr(e);
        case Expr::Kind::Unary: {
            const Expr& a = *e.args[0];
            // Pointers are printed as the object they point to, so taking an address and following
            // it both vanish.
            if (e.name == "&" || e.name == "*") return expr(a);
            // GLSL's ! works on a single bool only.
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
    // Starts at one because statements sit inside a function body.
    int indent_ = 1;
    void line(const std::string& s) { out_ += std::string(static_cast<std::size_t>(indent_) * 4, ' ') + s + "\n"; }

    // Statements that may also stand in the header of a for loop. The text has no semicolon, so
    // that stmt() can add one and the For case can place its own.
    std::string simple(const Stmt& s) {
        switch (s.kind) {
        case Stmt::Kind::Var: {
            const VarDecl& v = *s.var;
            // WGSL zeroes variables without an initialiser, while GLSL leaves them undefined.
            return fmt::format("{} {}{} = {}", base_type(v.type), ident(v.name), dims(v.type), v.init ? expr(*v.init) : zero(v.type));
        }
        case Stmt::Kind::Assign: {
            const std::string l = expr(*s.lhs);
            if (s.op == "=") return fmt::format("{} = {}", l, expr(*s.rhs));
            // Cuts the "=" off, so "<<=" becomes "<<". The cases below treat the operator as
            // binary() does, so a change to one usually belongs in the other as well.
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

    // Tells whether a `continue` in these statements belongs to the loop around them. Nested loops
    // are not searched, because a `continue` there is their own; switches are, because in them it
    // still means the outer loop.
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
    // The same question for a single statement, which lets it follow a chain of else-if branches.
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
            // Uses of these names are replaced by the initialiser in expr(), so there is nothing
            // to declare.
            if (s.var->kind == VarKind::Const || s.var->is_pointer_alias) return;
            line(simple(s) + ";");
            return;
        case Stmt::Kind::Assign:
        case Stmt::Kind::Increment:
        case Stmt::Kind::Decrement:
            line(simple(s) + ";");
            return;
        case Stmt::Kind::Call:
            // As statements the two barriers are taken here, ahead of builtin(), which would print
            // only barrier(). The memory barrier goes first so that earlier writes are ordered
            // before the invocations wait for each other.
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
            // An assignment to _ matters only for what its calls do; without a call nothing is
            // printed.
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
                // A plain else block brings no second pair of braces. An else-if is printed as an
                // if nested inside the else.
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
                // A null selector stands for default. Several selectors of one case become labels
                // stacked above the same body.
                for (const ExprPtr& sel : c.selectors) line(sel ? fmt::format("case {}:", expr(*sel)) : std::string("default:"));
                // The braces give the case a scope of its own, so two cases may declare the same
                // name.
                line("{");
                ++indent_;
                block(c.body);
                --indent_;
                line("}");
                ++indent_;
                // WGSL cases do not fall through, GLSL's do unless they break.
                line("break;");
                --indent_;
            }
            line("}");
            return;
        }
        case Stmt::Kind::Loop: {
            const bool has_continue = continues(s.body);
            // `break if` can only close the continuing block, so looking at its last statement is
            // enough.
            const Stmt* break_if = !s.continuing.empty() && s.continuing.back()->kind == Stmt::Kind::BreakIf ? s.continuing.back().get() : nullptr;
            auto continuing = [&] {
                for (const StmtPtr& c : s.continuing) {
                    if (c.get() == break_if) line(fmt::format("if ({}) break;", expr(*c->lhs)));
                    else stmt(*c);
                }
            };
            // Without a `continue` the end of the body is reached whenever the round goes on, so
            // the continuing block can simply follow it, in the same scope. With an empty
            // continuing block, GLSL's own `continue` does the right thing.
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
            // The flag skips the continuing block in the first round, where no body has run yet.
            // It is cleared before the body, so a `continue` from anywhere in the body finds it
            // false in the next round.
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
            // A missing part becomes an empty string, and a for with an empty condition runs until
            // something leaves it.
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
        // Checked at compile time, so nothing remains to be printed.
        case Stmt::Kind::ConstAssert: return;
        }
    }

    // Constructors, conversions and bitcasts do nothing by themselves, so they do not count, but
    // their arguments are still searched for calls that do.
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
            // A pointer parameter becomes inout, which copies the value in at the call and back on
            // return. The body needs no change, since expr() prints a dereference as the plain
            // name. Array dimensions come from the type pointed to.
            out += fmt::format("{}{}{} {}{}", i ? ", " : "", ptr ? "inout " : "", base_type(p.type), ident(p.name), dims(p.type));
        }
        return out;
    }

    std::string signature(const GlobalDecl& f) {
        // A function may return an array in GLSL, so the return type is printed with its
        // dimensions.
        return fmt::format("{} {}({})", type(f.type), fn_ident(f.name), params(f));
    }

    void entry_main(std::string& head);
};


}  // namespace wgsl::glsl_detail
