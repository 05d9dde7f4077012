// Statements and function bodies.
#include "wgsl/checker.hpp"

namespace wgsl::detail {

namespace {

// block_returns and returns call each other, one per nesting level, so one needs declaring ahead.
// block_returns sits outside the unnamed namespaces because it has external linkage, while its
// helpers stay private to this translation unit.
bool returns(const Stmt& s);

}  // namespace

// One returning statement anywhere in the list is enough, not just the last, since whatever
// follows it cannot be reached. An empty body gives false.
bool block_returns(const std::vector<StmtPtr>& body) {
    for (const StmtPtr& s : body) {
        if (returns(*s)) return true;
    }
    return false;
}

namespace {

bool has_break(const std::vector<StmtPtr>& body, bool nested_loop);

// Answers whether the statement can break out of the loop whose body is being searched. Blocks and
// both arms of an `if` are searched, and a `break if` counts like a plain `break`.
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
    // A break in here belongs to the inner loop, so the search does not descend into it.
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

// True when control cannot run past the statement without having returned. An `if` needs an else
// and a return in both arms; `for` and `while` fall to the default and never count, even with a
// return inside.
bool returns(const Stmt& s) {
    switch (s.kind) {
    case Stmt::Kind::Return: return true;
    case Stmt::Kind::Block: return block_returns(s.body);
    case Stmt::Kind::If: return s.else_stmt && block_returns(s.body) && returns(*s.else_stmt);
    case Stmt::Kind::Switch: {
        bool has_default = false;
        for (const SwitchCase& c : s.cases) {
            // The parser's `default` is a null entry among the selectors. Without one, a value
            // that matches no case would fall through the switch, so has_default decides the
            // result once the case bodies have passed.
            for (const ExprPtr& sel : c.selectors) has_default |= sel == nullptr;
            if (!block_returns(c.body)) return false;
        }
        return has_default;
    }
    case Stmt::Kind::Loop:
        // A `loop` has no condition, so with no break in its body or its continuing block it is
        // left only by a return, or not at all. It therefore satisfies a function that must return
        // a value.
        return !has_break(s.body, false) && !has_break(s.continuing, false);
    default: return false;
    }
}


// How a statement can end (WGSL's behaviours): as a bit set.
constexpr unsigned kNext = 1, kBreak = 2, kContinue = 4, kReturn = 8;

unsigned behaviour(const Stmt& s);

// Runs the list in order: each statement replaces the kNext bit of those before it with its own
// ways of ending, and the walk stops once kNext is gone, as the rest is unreachable. For `if (c) {
// break; } return;` the set goes 1, then 3 (break or next), then 10 (break or return). An empty
// list gives kNext.
unsigned behaviour(const std::vector<StmtPtr>& body) {
    unsigned b = kNext;
    for (const StmtPtr& s : body) {
        if (!(b & kNext)) break;
        b = (b & ~kNext) | behaviour(*s);
    }
    return b;
}

// A loop ends through a `break` of its own; a `return` leaves it too.
unsigned loop_behaviour(unsigned body, bool has_condition) {
    // A condition that turns false leaves the loop just as a break does. After that, kBreak
    // becomes kNext for the code behind the loop, and kContinue is dropped because it stays
    // inside. A body set of 10 gives 9, next or return; a body of plain kNext with no condition
    // gives 0, no way out.
    if (has_condition) body |= kBreak;
    return body & kBreak ? (body & ~(kBreak | kContinue)) | kNext : body & ~(kNext | kContinue);
}

unsigned behaviour(const Stmt& s) {
    switch (s.kind) {
    case Stmt::Kind::Break: return kBreak;
    case Stmt::Kind::BreakIf: return kBreak | kNext;
    case Stmt::Kind::Continue: return kContinue;
    case Stmt::Kind::Return: return kReturn;
    case Stmt::Kind::Block: return behaviour(s.body);
    case Stmt::Kind::If: return behaviour(s.body) | (s.else_stmt ? behaviour(*s.else_stmt) : kNext);
    case Stmt::Kind::Switch: {
        unsigned b = 0;
        for (const SwitchCase& c : s.cases) b |= behaviour(c.body);
        // A break ends the switch and not the loop around it, so it turns into kNext here.
        // kContinue and kReturn pass through to the enclosing statement.
        return b & kBreak ? (b & ~kBreak) | kNext : b;
    }
    // Of the continuing block only the kBreak bit matters, which is how a closing `break if` makes
    // the loop finite.
    case Stmt::Kind::Loop: return loop_behaviour(behaviour(s.body) | (behaviour(s.continuing) & kBreak), false);
    // lhs holds the condition. `for (;;)` has none and needs a break or return in its body, like
    // `loop`.
    case Stmt::Kind::For: return loop_behaviour(behaviour(s.body), s.lhs != nullptr);
    case Stmt::Kind::While: return loop_behaviour(behaviour(s.body), true);
    default: return kNext;
    }
}

}  // namespace

// ---- statements ------------------------------------------------------------

void Checker::check_loop_ends(const Stmt& loop) {
    // Zero means that no path gets out. `loop { x = 1; }` has a body set of kNext, which
    // loop_behaviour strips to 0. A `while` is not passed here, because its condition always adds
    // a way out.
    if (behaviour(loop) == 0) fail(loop.span, "this loop never ends: nothing in it reaches a `break` or a `return`");
}

void Checker::check_stmts(std::vector<StmtPtr>& body) {
    scopes_.emplace_back();
    for (StmtPtr& s : body) check_stmt(*s);
    scopes_.pop_back();
}

void Checker::check_stmt(Stmt& s) {
    // check_stmt and check_stmts recurse into each other as deeply as the shader nests its
    // statements, so this call comes before any descent.
    guard_stack(s.span);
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
            // Set only while the initializer of a `const` is checked, then put back to the earlier
            // value rather than to false, so an enclosing constant context survives.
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
                // A `const` without a declared type keeps an abstract one, so later uses can still
                // convert it; `let` and `var` have to settle on a concrete type now.
                if (v.kind != VarKind::Const) concretize(*v.init);
                v.type = v.init->type;
            }
            v.is_pointer_alias = pointer;
        }
        // This also catches a `var` with neither type nor initializer: its type is still kNoType,
        // which the type table reads as void, and void is not constructible.
        if (v.kind == VarKind::Var && !t_.is_constructible(v.type))
            fail(v.span, fmt::format("`var {}` cannot hold `{}`", v.name, tname(v.type)));
        // Declared last, so the name is not yet in scope while its own initializer is checked.
        declare_local(v);
        return;
    }
    case Stmt::Kind::Assign: {
        check(*s.lhs);
        check_value(*s.rhs);
        Expr& l = *s.lhs;
        // The target must be a reference. The branches below only choose the message, from the
        // most specific cause to the general one.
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
        // Drops the trailing `=`: `+=` becomes `+` and `<<=` becomes `<<`.
        bin.name = s.op.substr(0, s.op.size() - 1);
        auto lhs_copy = std::make_unique<Expr>();
        lhs_copy->kind = Expr::Kind::Ident;
        lhs_copy->type = l.type;
        lhs_copy->span = l.span;
        lhs_copy->name = "";
        lhs_copy->ref = RefKind::Local;
        bin.args.push_back(std::move(lhs_copy));
        // The right side is lent to the temporary expression and handed back at the end of this
        // case. The reference r taken below stays valid through both moves, since the pointer
        // moves and the Expr does not.
        bin.args.push_back(std::move(s.rhs));
        // Only the typing rules are wanted here; the lhs copy needs no lookup.
        Expr& r = *bin.args[1];
        const TypeId lt = l.type;
        if (bin.name == "<<" || bin.name == ">>") {
            if (!is_integer_like(lt)) fail(s.span, fmt::format("`{}` needs integers, found `{}`", s.op, tname(lt)));
            // The amount takes the shape of the left side with u32 scalars: i32 wants u32, and
            // vec2<i32> wants vec2<u32>.
            convert(r, t_.with_scalar(lt, Scalar::U32), fmt::format("shift amount of `{}`", s.op));
        } else {
            const Type L = ty(lt);
            if (L.kind == Type::Kind::Matrix && bin.name == "*") {
                // The type L is a copy on purpose, since t_.scalar and with_scalar may add to the
                // table and move its storage. With a vector on the left and a scalar on the right,
                // `v += 1` on vec3<f32> converts the 1 to f32, not to a vec3. The bitwise
                // operators are left out of this and need equal types on both sides.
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
        // `_ = &buffer;` keeps a resource in the layout without reading it.
        check(*s.rhs);
        if (!is_kind(s.rhs->type, Type::Kind::Pointer)) guard_value(*s.rhs);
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
        // Concretized before the type is read, so that an abstract integer selector has become a
        // concrete type when it is tested, and the case selectors can be converted to it.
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
                // The lines below dereference v, so they rely on fail not returning. The same
                // holds for `const_assert`.
                if (!v || v->kind != ConstValue::Kind::Int) fail(e->span, "case selector must be a constant integer");
                // For u32 the key is the 32-bit pattern, so that one value held in two ways is
                // still a duplicate: -1 and 4294967295 both give 4294967295.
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
        // The scope is opened by hand instead of through check_stmts because the continuing block
        // must still see the declarations of the body.
        scopes_.emplace_back();
        for (StmtPtr& b : s.body) check_stmt(*b);
        if (s.has_continuing) {
            const bool saved = in_continuing_;
            in_continuing_ = true;
            const int saved_switches = switches_;
            // A switch around the loop must not make a `break` in the continuing block legal. With
            // the count at 0, only a switch inside that block can raise it again; the old count
            // returns afterwards.
            switches_ = 0;
            check_stmts(s.continuing);
            switches_ = saved_switches;
            in_continuing_ = saved;
        }
        scopes_.pop_back();
        --loops_;
        check_loop_ends(s);
        return;
    }
    case Stmt::Kind::For: {
        // This scope holds the variable of the init statement for the condition, the update and
        // the body. The body gets a further scope from check_stmts, and the update is checked
        // before it, so it cannot see the body's declarations.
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
        check_loop_ends(s);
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
        // Accepted here whatever the stage. The map keeps the first use in each function, so a
        // later `discard` does not replace the span.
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
    // Must be set before the statements are walked: `return` reads the result type from it, and
    // `discard` uses it as a key. Scopes and counters are reset as well, so nothing carries over
    // from an earlier function.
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

}  // namespace wgsl::detail
