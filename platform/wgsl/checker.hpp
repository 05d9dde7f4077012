#pragma once
// Internal to the validator: the checking state shared by validator.cpp
// (declarations, statements, expressions) and builtins.cpp (built-in
// functions). Not for callers of the library.

#include "wgsl/ast.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wgsl::detail {

struct Failure {
    Error error;
};

// Arrays, pointers and structs one inside the other: far more than shaders
// use, few enough for the passes that walk types by recursion.
inline constexpr std::uint32_t kDeepestType = 64;

// Shared by the checker's files.
extern const std::set<std::string, std::less<>> kBuiltinValues;
bool block_returns(const std::vector<StmtPtr>& body);
std::string attr_word(const Attribute& a);
void only_attributes(const std::vector<Attribute>& attrs, std::initializer_list<const char*> allowed, const char* where);
const Attribute* find_attr(const std::vector<Attribute>& attrs, std::string_view name);


bool fits_f32(double v);

[[noreturn]] inline void fail(Span span, std::string message, std::string label = {}) {
    Error e;
    e.kind = ErrorKind::Validation;
    e.span = span;
    e.message = std::move(message);
    e.label = std::move(label);
    throw Failure{std::move(e)};
}

// A value known while validating (array counts, attributes, constant indices).
struct ConstValue {
    enum class Kind { Int, Float, Bool } kind = Kind::Int;
    std::int64_t i = 0;
    double f = 0.0;
    bool b = false;
};

// What a function needs of its stage, with the place that needs it.
struct StageUse {
    Span span;
    std::string what;
};

class Checker {
public:
    explicit Checker(Module& module);
    void run();

    // Expressions (validator.cpp).
    TypeId check(Expr& e);  // types e, then evaluates it if it is constant
    TypeId check_node(Expr& e);
    TypeId check_value(Expr& e);  // as check(), but the result must not be a pointer/void/type
    TypeId guard_value(const Expr& e);
    TypeId check_constant(Expr& e);  // as check_value(), naming only constants  // the checks of check_value on a checked expression
    void convert(Expr& e, TypeId target, const std::string& what);
    bool convertible(TypeId from, TypeId to) const;
    std::optional<TypeId> unify(TypeId a, TypeId b);
    void retype(Expr& e, TypeId target, bool folded_above = false);
    void concretize(Expr& e);
    // An abstract constant made `to`: it must fit, and it keeps its value.
    void fold_abstract(Expr& e, Scalar to);
    // The value of a constant expression (const_eval.cpp); fails where WGSL
    // refuses the value (an overflow, a division by zero).
    std::optional<ConstValue> eval(const Expr& e);
    std::optional<ConstValue> eval_node(const Expr& e);
    std::optional<ConstValue> eval_unary(const Expr& e);
    std::optional<ConstValue> eval_binary(const Expr& e);
    std::optional<ConstValue> eval_conversion(const Expr& e);
    std::optional<ConstValue> shift(const Expr& e, Scalar s, std::int64_t x, std::int64_t y);
    Scalar domain(const Expr& e, const ConstValue& v) const;  // the type an operation works in
    ConstValue float_result(const Expr& e, Scalar s, double v) const;
    [[noreturn]] void overflow(const Expr& e, Scalar s) const;
    // Each expression's value, worked out once, so that evaluating every
    // operator as it is checked stays linear.
    std::unordered_map<const Expr*, std::optional<ConstValue>> values_;
    std::string tname(TypeId id) const { return t_.name(id); }

    struct View {
        TypeId type;
        bool is_ref;
        AddressSpace space;
        Access access;
    };
    View through_pointer(const Expr& obj) const;

    // Built-in functions (builtins.cpp). Returns false when the name is not a built-in.
    bool check_builtin(Expr& e);
    // The struct a built-in returns (modf, frexp), made once per name.
    TypeId result_struct(const std::string& name, std::initializer_list<std::pair<const char*, TypeId>> fields);
    std::map<std::string, TypeId> result_structs_;

    Module& m_;
    TypeTable& t_;

    std::unordered_map<std::string, GlobalDecl*> globals_;
    std::vector<std::unordered_map<std::string, VarDecl*>> scopes_;
    GlobalDecl* fn_ = nullptr;
    int loops_ = 0;
    int switches_ = 0;
    bool in_continuing_ = false;
    bool const_context_ = false;  // only const declarations and literals may be named
    // Whether eval() takes an override for its default value: only where
    // WGSL allows an override expression (override defaults, workgroup sizes).
    bool eval_overrides_ = false;
    // Set when an override evaluation reached an override without a default,
    // whose value only the pipeline gives.
    bool unset_override_ = false;
    std::set<const GlobalDecl*> resolving_;
    std::set<const GlobalDecl*> resolved_;
    std::set<const GlobalDecl*> checking_consts_;
    // Each constant's value, worked out once: a chain of constants that use
    // the one before is then evaluated in steps, not recursively or again
    // and again.
    std::map<const GlobalDecl*, std::optional<ConstValue>> const_values_;
    std::optional<ConstValue> const_value(const GlobalDecl& g);
    std::map<const GlobalDecl*, StageUse> fragment_only_;
    std::map<const GlobalDecl*, StageUse> compute_only_;
    std::map<const GlobalDecl*, std::vector<std::pair<const GlobalDecl*, Span>>> call_sites_;

    // Constants, aliases and structs are resolved one inside the other as
    // they name each other, each with its expressions: checking stops with
    // an error before it runs into the end of this thread's stack.
    std::uintptr_t stack_floor_ = 0;
    void guard_stack(Span span) const;

    // Declarations (validator.cpp).
    TypeId resolve_type(const TypeRef& ref);
    // `id`, unless it nests too deeply for the passes that walk types.
    TypeId shallow(TypeId id, Span span);
    void resolve_global(GlobalDecl& d);
    void check_function_body(GlobalDecl& d);
    void check_entry_point(GlobalDecl& d);
    std::uint32_t attr_uint(const Attribute& a, std::size_t index = 0);
    IoAttrs read_io(const std::vector<Attribute>& attrs);
    void check_stmts(std::vector<StmtPtr>& body);
    void check_stmt(Stmt& s);
    void check_loop_ends(const Stmt& loop);  // WGSL refuses a loop with no way out
    void declare_local(VarDecl& v);
    VarDecl* find_local(const std::string& name);

    TypeId f32() { return t_.scalar(Scalar::F32); }
    TypeId i32() { return t_.scalar(Scalar::I32); }
    TypeId u32() { return t_.scalar(Scalar::U32); }
    TypeId boolean() { return t_.scalar(Scalar::Bool); }
    const Type& ty(TypeId id) const { return t_.at(id); }
    bool is_kind(TypeId id, Type::Kind k) const { return id != kNoType && ty(id).kind == k; }
    bool is_float_like(TypeId id) const;    // f32, AbstractFloat or vectors of them
    bool is_integer_like(TypeId id) const;  // i32, u32, AbstractInt or vectors of them
    bool is_numeric_like(TypeId id) const;  // scalar or vector, not bool
};

}  // namespace wgsl::detail
