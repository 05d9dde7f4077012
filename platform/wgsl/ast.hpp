#pragma once
// The syntax tree of one WGSL module. The parser fills the syntax; the
// validator fills the `type` and `ref` fields and the module's type table,
// which the reflection and the translator read.

#include "wgsl/error.hpp"
#include "wgsl/types.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wgsl {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// A type as written: a name with optional template arguments. An argument is
// either another type name or an expression (array counts).
struct TypeRef {
    Span span;
    std::string name;
    std::vector<TypeRef> args;
    std::shared_ptr<Expr> value;  // set instead of name for an expression argument
};

struct Attribute {
    Span span;
    std::string name;
    std::vector<ExprPtr> args;
};

struct VarDecl;
struct FnDecl;
struct GlobalDecl;

// What an identifier names once resolved.
enum class RefKind { None, Local, Param, Global, Function, Type };

struct Expr {
    enum class Kind { Bool, Int, Float, Ident, Call, Member, Index, Unary, Binary };
    Kind kind = Kind::Int;
    Span span;
    std::string name;  // identifier, member, callee name, or operator text
    std::optional<TypeRef> templ;  // templated callee: vec3<f32>(...), bitcast<u32>(...)
    bool bool_value = false;
    std::int64_t int_value = 0;
    double float_value = 0.0;
    char suffix = 0;  // 'i', 'u', 'f' or 0 on literals
    std::vector<ExprPtr> args;  // operands, call arguments, object then index

    // Filled by the validator.
    TypeId type = kNoType;   // the value's type (the store type for references)
    bool is_ref = false;     // a memory view (a var or a part of one)
    AddressSpace space = AddressSpace::Function;  // of the memory view
    Access access = Access::ReadWrite;            // of the memory view
    RefKind ref = RefKind::None;
    const VarDecl* local = nullptr;     // Local, Param (params are VarDecls too)
    const GlobalDecl* global = nullptr; // Global or Function
    // Calls: what is called.
    enum class CallKind { None, Builtin, User, Construct, Convert, Bitcast };
    CallKind call = CallKind::None;
    bool const_index = false;  // Index: the index is a constant expression
    // The value of an abstract constant expression made concrete (or of a
    // comparison of two), which the translation writes instead of the
    // expression: the GPU cannot work in the abstract types' range.
    std::optional<double> folded;
    bool parenthesized = false;  // written in parentheses (operators WGSL will not mix)
};

enum class VarKind { Var, Let, Const, Override, Param };

// The IO attributes of a parameter or a return value, as the validator read them.
struct IoAttrs {
    int location = -1;
    std::string builtin;
    std::string interpolate;  // "flat", "linear", "perspective" or empty
    std::string sampling;     // "center", "centroid", "sample" or empty
    bool invariant = false;
    bool any() const { return location >= 0 || !builtin.empty(); }
};

struct VarDecl {
    Span span;
    VarKind kind = VarKind::Var;
    std::string name;
    std::optional<TypeRef> type_ref;
    ExprPtr init;
    std::vector<Attribute> attrs;
    std::string space_name;   // var<space, access>
    std::string access_name;
    // Filled by the validator.
    TypeId type = kNoType;
    AddressSpace space = AddressSpace::Function;
    Access access = Access::ReadWrite;
    bool is_pointer_alias = false;  // let p = &x;
    IoAttrs io;                     // parameters
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

struct SwitchCase {
    Span span;
    std::vector<ExprPtr> selectors;  // empty entry (nullptr) means `default`
    std::vector<StmtPtr> body;
};

struct Stmt {
    enum class Kind {
        Block, Var, Assign, Increment, Decrement, Call, If, Switch, Loop, For, While,
        Break, BreakIf, Continue, Return, Discard, Phony, ConstAssert
    };
    Kind kind = Kind::Block;
    Span span;
    std::vector<StmtPtr> body;            // Block, loop bodies, If's then part
    std::vector<StmtPtr> continuing;      // Loop's continuing block
    bool has_continuing = false;
    StmtPtr else_stmt;                    // If: another If or a Block
    std::unique_ptr<VarDecl> var;         // Var
    ExprPtr lhs, rhs;                     // Assign (rhs), Increment, Call (lhs), If/While/BreakIf cond (lhs), Return value (lhs)
    std::string op;                       // "=", "+=", ...
    StmtPtr init, update;                 // For
    std::vector<SwitchCase> cases;        // Switch
};

struct StructMember {
    Span span;
    std::string name;
    TypeRef type_ref;
    std::vector<Attribute> attrs;
};

struct FnParam {
    VarDecl var;  // kind Param, attributes carry @location/@builtin
};

enum class Stage { None, Vertex, Fragment, Compute };

struct GlobalDecl {
    enum class Kind { Struct, Var, Const, Override, Alias, Function, ConstAssert };
    Kind kind = Kind::Var;
    Span span;
    std::string name;
    std::vector<Attribute> attrs;
    // Struct
    std::vector<StructMember> members;
    // Var, Const, Override (also the alias's target in var->type_ref)
    std::unique_ptr<VarDecl> var;
    std::optional<TypeRef> alias_of;
    // Function
    std::vector<FnParam> params;
    std::optional<TypeRef> return_type;
    std::vector<Attribute> return_attrs;
    IoAttrs return_io;  // filled by the validator
    std::vector<StmtPtr> body;
    ExprPtr assertion;  // ConstAssert

    // Filled by the validator.
    TypeId type = kNoType;  // struct or alias type, function return type
    Stage stage = Stage::None;
    std::uint32_t workgroup_size[3] = {1, 1, 1};
    std::uint32_t group = 0, binding = 0;
    bool has_binding = false;
    std::uint32_t override_id = 0;
    std::optional<double> override_default;  // worked out from other overrides' defaults
    std::vector<const GlobalDecl*> callees;  // user functions called directly
    std::vector<const GlobalDecl*> globals_used;  // module-scope vars used directly
};

struct Module {
    std::vector<std::unique_ptr<GlobalDecl>> decls;
    TypeTable types;  // filled by the validator
};

}  // namespace wgsl
