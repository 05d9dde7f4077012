/*
 * Builds a syntax tree for a WGSL module by recursive descent over the tokens from `tokenize`. The
 * methods share one cursor into the token list and one nesting depth. A method that finds what it
 * wants moves the cursor past it; one that cannot go on throws, which unwinds to `parse` and
 * becomes an error result. Declarations lead to blocks, blocks to statements and statements to
 * expressions, where each precedence level calls the next tighter one. Names and types are
 * recorded as written, not looked up.
 */
#include "wgsl/parser.hpp"

#include "wgsl/lexer.hpp"

#include <fmt/format.h>

#include <set>

namespace wgsl {

namespace {

const std::set<std::string, std::less<>> kKeywords = {
    "alias", "break", "case", "const", "const_assert", "continue", "continuing", "default", "diagnostic",
    "discard", "else", "enable", "false", "fn", "for", "if", "let", "loop", "override", "requires",
    "return", "struct", "switch", "true", "var", "while"};

// Names that take a template list when followed by "<" in an expression.
bool takes_template(const std::string& name) {
    if (name == "array" || name == "ptr" || name == "atomic" || name == "bitcast") return true;
    // Length 4 lets in `vec3` but not `vec3f`, whose element type is already part of the name. In
    // the same way the next test takes `mat4x4` and leaves out `mat4x4f`.
    if (name.size() == 4 && name.compare(0, 3, "vec") == 0) return true;
    if (name.size() == 6 && name.compare(0, 3, "mat") == 0) return true;
    return name.compare(0, 8, "texture_") == 0;
}

// A thrown syntax error never leaves this file.
struct Failure {
    Error error;
};

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : toks_(std::move(tokens)) {}

    // Directives are read only ahead of the first declaration or stray `;`. A later `enable`
    // reaches `global_decl`, which rejects it as not being a declaration.
    Module module() {
        Module m;
        while (peek_ident("enable") || peek_ident("requires") || peek_ident("diagnostic")) directive();
        while (!at_end()) {
            if (accept(";")) continue;
            m.decls.push_back(global_decl());
        }
        return m;
    }

private:
    // Must end with an End token: `cur` reads without a bounds check, and the parsing loops rely
    // on meeting End to stop or fail.
    std::vector<Token> toks_;
    std::size_t pos_ = 0;
    int depth_ = 0;

    // Deeply nested input must not exhaust the stack, here or in the passes
    // that walk the tree after parsing.
    struct Deeper {
        Parser& p;
        explicit Deeper(Parser& parser, const char* what = "expression or block") : p(parser) {
            // Level 200 passes and level 201 fails. A pair of parentheses costs two levels, one in
            // `expression` and one in `unary`, so a module-scope `const` initializer may hold 99
            // pairs around a name (2 + 2 * 99 = 200) but not 100. When this throws, the destructor
            // does not run and the count stays raised, which does not matter because the parser is
            // dropped with the error.
            if (++p.depth_ > 200) p.fail(fmt::format("{} nested too deeply", what));
        }
        ~Deeper() { --p.depth_; }
    };

    const Token& cur() const { return toks_[pos_]; }
    // Clamped to the last token, so looking ahead near the end yields that token instead of
    // reading past the list.
    const Token& next_tok(std::size_t k = 1) const { return toks_[std::min(pos_ + k, toks_.size() - 1)]; }
    bool at_end() const { return cur().kind == Token::Kind::End; }
    // Compares the whole token, so asking for `<` does not match `<=` or `<<`. That is why the
    // operator lists further down can be tried in any order.
    bool peek(std::string_view p) const { return cur().kind == Token::Kind::Punct && cur().text == p; }
    bool peek_ident(std::string_view w) const { return cur().kind == Token::Kind::Ident && cur().text == w; }
    bool accept(std::string_view p) {
        if (peek(p)) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool accept_word(std::string_view w) {
        if (peek_ident(w)) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::string describe(const Token& t) const {
        if (t.kind == Token::Kind::End) return "the end of the text";
        return fmt::format("`{}`", t.text);
    }

    [[noreturn]] void fail(std::string message) const { fail_at(cur().span, std::move(message)); }
    [[noreturn]] void fail_at(Span span, std::string message) const {
        Error e;
        e.kind = ErrorKind::Parse;
        e.span = span;
        e.message = std::move(message);
        throw Failure{std::move(e)};
    }

    void expect(std::string_view p) {
        if (!accept(p)) fail(fmt::format("expected `{}`, found {}", p, describe(cur())));
    }

    // Closes a template list, splitting ">>", ">=" and ">>=".
    void expect_template_close() {
        Token& t = toks_[pos_];
        if (t.kind == Token::Kind::Punct) {
            if (t.text == ">") {
                ++pos_;
                return;
            }
            if (t.text == ">>" || t.text == ">=" || t.text == ">>=") {
                // The cursor stays put, so the rest of the token is there for whoever reads next.
                // In `array<vec3<f32>>` the inner list turns `>>` into `>`, one column further on,
                // and the outer list then consumes it. In `var a: vec2<f32>= b` the `>=` leaves
                // the `=` that `var_decl` looks for.
                t.text = t.text.substr(1);
                ++t.span.column;
                return;
            }
        }
        fail(fmt::format("expected `>` to close the template list, found {}", describe(t)));
    }

    std::string ident(std::string_view what = "an identifier") {
        if (cur().kind != Token::Kind::Ident || kKeywords.count(cur().text)) {
            fail(fmt::format("expected {}, found {}", what, describe(cur())));
        }
        if (cur().text.compare(0, 2, "__") == 0) fail(fmt::format("identifier `{}` starts with two underscores", cur().text));
        return toks_[pos_++].text;
    }

    void directive() {
        const Token t = cur();
        ++pos_;
        if (t.text == "diagnostic") {
            // Severity controls only change warnings; read and drop them.
            expect("(");
            while (!peek(")") && !at_end()) ++pos_;
            expect(")");
            expect(";");
            return;
        }
        std::vector<std::string> names;
        do {
            names.push_back(ident("an extension name"));
        } while (accept(","));
        expect(";");
        // An `enable` is refused only after its whole list has been read, so a syntax error in the
        // directive is reported first. The message names just the first extension.
        if (t.text == "enable") {
            fail_at(t.span, fmt::format("extension `{}` is not supported", names.front()));
        }
        // "requires" names language features; the ones shaders use are built in.
    }

    std::vector<Attribute> attributes() {
        std::vector<Attribute> out;
        while (peek("@")) {
            Attribute a;
            a.span = cur().span;
            ++pos_;
            // The name is not read with `ident`, since an attribute can share a keyword's
            // spelling, as `@diagnostic` and `@const` do.
            if (cur().kind != Token::Kind::Ident) fail(fmt::format("expected an attribute name, found {}", describe(cur())));
            a.name = toks_[pos_++].text;
            if (accept("(")) {
                while (!peek(")")) {
                    a.args.push_back(expression());
                    if (!accept(",")) break;
                }
                expect(")");
            }
            out.push_back(std::move(a));
        }
        return out;
    }

    TypeRef type_ref() {
        Deeper guard(*this, "type");
        TypeRef t;
        t.span = cur().span;
        t.name = ident("a type");
        if (accept("<")) {
            do {
                if (peek(">")) break;
                t.args.push_back(template_arg());
            } while (accept(","));
            expect_template_close();
        }
        return t;
    }

    // One token of lookahead decides. A name followed by `<`, a comma or a closing token is read
    // as a type, so the `N` in `array<f32, N>` comes out as a TypeRef named N with no `value`,
    // while `N + 1` becomes an expression. Code that reads the arguments must expect a constant in
    // either form.
    TypeRef template_arg() {
        if (cur().kind == Token::Kind::Ident && !kKeywords.count(cur().text)) {
            const Token& n = next_tok();
            if (n.kind == Token::Kind::Punct &&
                (n.text == "<" || n.text == "," || n.text == ">" || n.text == ">>" || n.text == ">=" || n.text == ">>="))
                return type_ref();
        }
        TypeRef t;
        t.span = cur().span;
        // Starts at `additive`, which binds tighter than shifts and comparisons. From
        // `expression`, the closing `>` would be taken as greater-than and `>>` as a shift. Inside
        // parentheses the full grammar is available again.
        t.value = std::shared_ptr<Expr>(additive().release());
        return t;
    }

    std::unique_ptr<GlobalDecl> global_decl() {
        auto d = std::make_unique<GlobalDecl>();
        d->attrs = attributes();
        // The place of the keyword, kept for functions, structs, aliases and assertions. Variables
        // replace it below with the place of their name.
        d->span = cur().span;
        if (accept_word("struct")) {
            d->kind = GlobalDecl::Kind::Struct;
            d->name = ident("a struct name");
            expect("{");
            while (!accept("}")) {
                StructMember m;
                m.attrs = attributes();
                m.span = cur().span;
                m.name = ident("a member name");
                expect(":");
                m.type_ref = type_ref();
                d->members.push_back(std::move(m));
                if (!accept(",")) {
                    expect("}");
                    break;
                }
            }
            accept(";");
            return d;
        }
        if (accept_word("fn")) {
            d->kind = GlobalDecl::Kind::Function;
            d->name = ident("a function name");
            expect("(");
            while (!peek(")")) {
                FnParam p;
                p.var.attrs = attributes();
                p.var.span = cur().span;
                p.var.kind = VarKind::Param;
                p.var.name = ident("a parameter name");
                expect(":");
                p.var.type_ref = type_ref();
                d->params.push_back(std::move(p));
                if (!accept(",")) break;
            }
            expect(")");
            if (accept("->")) {
                d->return_attrs = attributes();
                d->return_type = type_ref();
            }
            d->body = block();
            return d;
        }
        if (peek_ident("var") || peek_ident("const") || peek_ident("override")) {
            const std::string word = cur().text;
            d->kind = word == "var" ? GlobalDecl::Kind::Var : word == "const" ? GlobalDecl::Kind::Const : GlobalDecl::Kind::Override;
            d->var = var_decl();
            // The attributes were read before the kind of declaration was known, so for a variable
            // they move to its VarDecl. The moved-from vector is then cleared to leave it
            // definitely empty.
            d->var->attrs = std::move(d->attrs);
            d->attrs.clear();
            d->name = d->var->name;
            d->span = d->var->span;
            expect(";");
            return d;
        }
        if (accept_word("alias")) {
            d->kind = GlobalDecl::Kind::Alias;
            d->name = ident("an alias name");
            expect("=");
            d->alias_of = type_ref();
            expect(";");
            return d;
        }
        if (accept_word("const_assert")) {
            d->kind = GlobalDecl::Kind::ConstAssert;
            d->assertion = expression();
            expect(";");
            return d;
        }
        if (peek_ident("let")) fail("`let` is not allowed at module scope; use `const`");
        fail(fmt::format("expected a declaration (`fn`, `struct`, `var`, `const`, `override`, `alias`), found {}",
                         describe(cur())));
    }

    // var<space, access> name: T = init  |  let name: T = init  |  const ...
    std::unique_ptr<VarDecl> var_decl() {
        // The closing `;` is left to the caller, as a declaration can also stand in a `for`
        // header. Callers must have seen one of the four keywords, because any word other than
        // `var`, `let` or `const` is taken as Override.
        auto v = std::make_unique<VarDecl>();
        const std::string word = toks_[pos_++].text;
        v->kind = word == "var" ? VarKind::Var : word == "let" ? VarKind::Let : word == "const" ? VarKind::Const : VarKind::Override;
        // Only `var` has a template list here, and it holds names, not types: `var<storage,
        // read_write>` gives the space name `storage` and the access name `read_write`.
        if (v->kind == VarKind::Var && accept("<")) {
            v->space_name = ident("an address space");
            if (accept(",")) v->access_name = ident("an access mode");
            expect_template_close();
        }
        v->span = cur().span;
        v->name = ident("a name");
        if (accept(":")) v->type_ref = type_ref();
        if (accept("=")) v->init = expression();
        return v;
    }

    std::vector<StmtPtr> block() {
        Deeper guard(*this);
        expect("{");
        std::vector<StmtPtr> out;
        while (!accept("}")) {
            // Checked here so that an unclosed block gets this message; `statement` would
            // otherwise complain about a missing expression.
            if (at_end()) fail("expected `}`, found the end of the text");
            if (accept(";")) continue;
            out.push_back(statement());
        }
        return out;
    }

    StmtPtr make(Stmt::Kind kind, Span span) {
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        s->span = span;
        return s;
    }

    // Picks the statement by its leading keyword and hands what is left over to
    // `simple_statement`. Each branch consumes its own ending, either a `;` or the closing brace
    // of its block.
    StmtPtr statement() {
        attributes();  // statement attributes (diagnostics) change nothing here
        const Span span = cur().span;
        if (peek("{")) {
            auto s = make(Stmt::Kind::Block, span);
            s->body = block();
            return s;
        }
        if (peek_ident("var") || peek_ident("let") || peek_ident("const")) {
            auto s = make(Stmt::Kind::Var, span);
            s->var = var_decl();
            expect(";");
            return s;
        }
        if (accept_word("override")) fail_at(span, "`override` is only allowed at module scope");
        if (accept_word("return")) {
            auto s = make(Stmt::Kind::Return, span);
            if (!peek(";")) s->lhs = expression();
            expect(";");
            return s;
        }
        if (accept_word("if")) return if_rest(span);
        if (accept_word("switch")) {
            auto s = make(Stmt::Kind::Switch, span);
            s->lhs = expression();
            attributes();
            expect("{");
            while (!accept("}")) {
                SwitchCase c;
                c.span = cur().span;
                if (accept_word("default")) {
                    // A null selector stands for `default`, alone or inside a list: `case 1,
                    // default` gives two selectors, the second null. Code that walks the selectors
                    // must test for it.
                    c.selectors.push_back(nullptr);
                } else if (accept_word("case")) {
                    do {
                        if (peek(":") || peek("{")) break;
                        if (accept_word("default")) c.selectors.push_back(nullptr);
                        else c.selectors.push_back(expression());
                    } while (accept(","));
                } else {
                    fail(fmt::format("expected `case` or `default`, found {}", describe(cur())));
                }
                accept(":");
                c.body = block();
                s->cases.push_back(std::move(c));
            }
            return s;
        }
        if (accept_word("loop")) {
            auto s = make(Stmt::Kind::Loop, span);
            // A loop reads its own braces instead of calling `block`, because `continuing` is
            // allowed in it, so it has to count its level itself.
            Deeper guard(*this);
            expect("{");
            while (!accept("}")) {
                if (at_end()) fail("expected `}`, found the end of the text");
                if (accept(";")) continue;
                if (peek_ident("continuing")) {
                    ++pos_;
                    s->has_continuing = true;
                    expect("{");
                    while (!accept("}")) {
                        if (at_end()) fail("expected `}`, found the end of the text");
                        // Two tokens are needed to decide: `break` followed by `if` ends the
                        // `continuing` block, while a plain `break` goes on to `statement`.
                        if (peek_ident("break") && next_tok().kind == Token::Kind::Ident && next_tok().text == "if") {
                            auto b = make(Stmt::Kind::BreakIf, cur().span);
                            pos_ += 2;
                            b->lhs = expression();
                            expect(";");
                            // `break if` must come last, so the brace that closes `continuing` is
                            // demanded here. The `break` below then leaves the inner loop without
                            // reaching its own test for `}`, and the next brace expected is that
                            // of the `loop`.
                            expect("}");
                            s->continuing.push_back(std::move(b));
                            break;
                        }
                        if (accept(";")) continue;
                        s->continuing.push_back(statement());
                    }
                    expect("}");
                    break;
                }
                s->body.push_back(statement());
            }
            return s;
        }
        if (accept_word("for")) {
            auto s = make(Stmt::Kind::For, span);
            expect("(");
            // Each part of the header may be missing and is then left unset, so `for (;;)` sets
            // none of them. Only the first part may declare a variable.
            if (!peek(";")) s->init = simple_statement(true);
            expect(";");
            if (!peek(";")) s->lhs = expression();
            expect(";");
            if (!peek(")")) s->update = simple_statement(false);
            expect(")");
            s->body = block();
            return s;
        }
        if (accept_word("while")) {
            auto s = make(Stmt::Kind::While, span);
            s->lhs = expression();
            s->body = block();
            return s;
        }
        if (accept_word("break")) {
            if (peek_ident("if")) fail_at(span, "`break if` is only allowed at the end of a `continuing` block");
            expect(";");
            return make(Stmt::Kind::Break, span);
        }
        if (accept_word("continue")) {
            expect(";");
            return make(Stmt::Kind::Continue, span);
        }
        if (accept_word("discard")) {
            expect(";");
            return make(Stmt::Kind::Discard, span);
        }
        if (accept_word("const_assert")) {
            auto s = make(Stmt::Kind::ConstAssert, span);
            s->lhs = expression();
            expect(";");
            return s;
        }
        if (peek_ident("continuing")) fail("`continuing` is only allowed at the end of a `loop`");
        if (peek_ident("else")) fail("`else` without `if`");
        auto s = simple_statement(false);
        expect(";");
        return s;
    }

    // Each `else if` is an `if` inside the one before.
    StmtPtr if_rest(Span span) {
        // The guard lives through the recursion for the next `else if`, so a long chain uses up
        // depth although it looks flat in the text.
        Deeper guard(*this, "`else if` chain");
        auto s = make(Stmt::Kind::If, span);
        s->lhs = expression();
        s->body = block();
        if (accept_word("else")) {
            const Span else_span = cur().span;
            if (accept_word("if")) {
                s->else_stmt = if_rest(else_span);
            } else {
                auto b = make(Stmt::Kind::Block, else_span);
                b->body = block();
                s->else_stmt = std::move(b);
            }
        }
        return s;
    }

    // Assignment, increment, call or phony assignment; in a for-init also a declaration.
    StmtPtr simple_statement(bool allow_decl) {
        const Span span = cur().span;
        if (allow_decl && (peek_ident("var") || peek_ident("let") || peek_ident("const"))) {
            auto s = make(Stmt::Kind::Var, span);
            s->var = var_decl();
            return s;
        }
        if (cur().kind == Token::Kind::Ident && cur().text == "_" && next_tok().kind == Token::Kind::Punct &&
            next_tok().text == "=") {
            pos_ += 2;
            auto s = make(Stmt::Kind::Phony, span);
            s->rhs = expression();
            return s;
        }
        // The target is read with `unary`, which is enough for `*p`, `v.x` or `a[i]` and stops
        // before an assignment operator. Whether it can be assigned to is not checked here.
        ExprPtr lhs = unary();
        if (accept("++")) {
            auto s = make(Stmt::Kind::Increment, span);
            s->lhs = std::move(lhs);
            return s;
        }
        if (accept("--")) {
            auto s = make(Stmt::Kind::Decrement, span);
            s->lhs = std::move(lhs);
            return s;
        }
        static const char* kAssign[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        for (const char* op : kAssign) {
            if (accept(op)) {
                auto s = make(Stmt::Kind::Assign, span);
                s->op = op;
                s->lhs = std::move(lhs);
                s->rhs = expression();
                return s;
            }
        }
        // With no assignment operator after it, only a call can stand as a statement. `f(x) + 1;`
        // gets past this test with `f(x)` and fails at the `+`, where `statement` expects `;`.
        if (lhs->kind == Expr::Kind::Call) {
            auto s = make(Stmt::Kind::Call, span);
            s->lhs = std::move(lhs);
            return s;
        }
        fail(fmt::format("expected an assignment or a function call, found {}", describe(cur())));
    }

    ExprPtr make_expr(Expr::Kind kind, Span span) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->span = span;
        return e;
    }

    // WGSL has no precedence between some operators: `a + b & c`,
    // `a << b + c` and `a && b || c` need parentheses.
    static bool is_bitwise(const std::string& op) { return op == "&" || op == "|" || op == "^"; }
    static bool is_logical(const std::string& op) { return op == "&&" || op == "||"; }
    // Looks just at the top operator of one operand as a Binary node is built. Under a bitwise
    // operator, an unparenthesized binary operand passes only on the left and with the same
    // operator: `a & b & c` is fine, `a | b & c` is not. A shift accepts none, so `a + b << c`
    // fails. Logical operators take comparisons and arithmetic, and their own kind on the left, so
    // `a < b && c` passes but `a && b || c` does not. Other operators are not restricted.
    void check_mixing(const std::string& op, Span span, const Expr& operand, bool left) const {
        if (operand.kind != Expr::Kind::Binary || operand.parenthesized) return;
        const std::string& inner = operand.name;
        bool ok = true;
        if (is_bitwise(op)) ok = left && inner == op;
        else if (op == "<<" || op == ">>") ok = false;
        else if (is_logical(op)) ok = (left && inner == op) || (!is_logical(inner) && !is_bitwise(inner));
        if (!ok) fail_at(span, fmt::format("`{}` and `{}` cannot be mixed without parentheses", inner, op));
    }

    ExprPtr binary(std::string op, Span span, ExprPtr l, ExprPtr r) {
        check_mixing(op, span, *l, true);
        check_mixing(op, span, *r, false);
        auto e = make_expr(Expr::Kind::Binary, span);
        e->name = std::move(op);
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        return e;
    }

    // Parentheses, index brackets and call arguments come back through here, so each of them adds
    // to the depth.
    ExprPtr expression() {
        Deeper guard(*this);
        return logical_or();
    }

    // The loosest level. The loop folds to the left: in `a || b || c` the node for `a || b`
    // becomes the left operand of the second `||`. The other levels that loop build their trees
    // the same way.
    ExprPtr logical_or() {
        ExprPtr l = logical_and();
        while (peek("||")) {
            const Span s = cur().span;
            ++pos_;
            l = binary("||", s, std::move(l), logical_and());
        }
        return l;
    }
    ExprPtr logical_and() {
        ExprPtr l = bit_or();
        while (peek("&&")) {
            const Span s = cur().span;
            ++pos_;
            l = binary("&&", s, std::move(l), bit_or());
        }
        return l;
    }
    ExprPtr bit_or() {
        ExprPtr l = bit_xor();
        while (peek("|")) {
            const Span s = cur().span;
            ++pos_;
            l = binary("|", s, std::move(l), bit_xor());
        }
        return l;
    }
    ExprPtr bit_xor() {
        ExprPtr l = bit_and();
        while (peek("^")) {
            const Span s = cur().span;
            ++pos_;
            l = binary("^", s, std::move(l), bit_and());
        }
        return l;
    }
    ExprPtr bit_and() {
        ExprPtr l = relational();
        while (peek("&")) {
            const Span s = cur().span;
            ++pos_;
            l = binary("&", s, std::move(l), relational());
        }
        return l;
    }
    ExprPtr relational() {
        ExprPtr l = shift();
        for (const char* op : {"==", "!=", "<=", ">=", "<", ">"}) {
            if (peek(op)) {
                const Span s = cur().span;
                ++pos_;
                ExprPtr r = shift();
                // Looks for a second comparison in order to name the real problem. Without this,
                // `a < b < c` would fail later with only a message about an unexpected token.
                for (const char* again : {"==", "!=", "<=", ">=", "<", ">"}) {
                    if (peek(again)) fail("comparisons cannot be chained; add parentheses");
                }
                return binary(op, s, std::move(l), std::move(r));
            }
        }
        return l;
    }
    // Takes one shift at most, with a bare `unary` on its right. In `a << b + c` the `+` is left
    // unread, so the error comes from whichever caller next expects something else.
    ExprPtr shift() {
        ExprPtr l = additive();
        if (peek("<<") || peek(">>")) {
            const Span s = cur().span;
            const std::string op = toks_[pos_++].text;
            l = binary(op, s, std::move(l), unary());
        }
        return l;
    }
    ExprPtr additive() {
        ExprPtr l = multiplicative();
        while (peek("+") || peek("-")) {
            const Span s = cur().span;
            const std::string op = toks_[pos_++].text;
            l = binary(op, s, std::move(l), multiplicative());
        }
        return l;
    }
    ExprPtr multiplicative() {
        ExprPtr l = unary();
        while (peek("*") || peek("/") || peek("%")) {
            const Span s = cur().span;
            const std::string op = toks_[pos_++].text;
            l = binary(op, s, std::move(l), unary());
        }
        return l;
    }
    // Prefix operators apply after the postfix ones: `-a.b` negates `a.b`, and `*p.x` dereferences
    // `p.x`, so a member of what `p` points to is written `(*p).x`.
    ExprPtr unary() {
        Deeper guard(*this);
        for (const char* op : {"-", "!", "~", "*", "&"}) {
            if (peek(op)) {
                auto e = make_expr(Expr::Kind::Unary, cur().span);
                ++pos_;
                e->name = op;
                e->args.push_back(unary());
                return e;
            }
        }
        if (peek("--")) fail("`--` is not an expression operator in WGSL");
        return postfix(primary());
    }

    // Each turn wraps what has been read so far: `a.b[i]` becomes an Index whose first argument is
    // the Member `a.b` and whose second is `i`.
    ExprPtr postfix(ExprPtr e) {
        for (;;) {
            if (peek("[")) {
                auto ix = make_expr(Expr::Kind::Index, cur().span);
                ++pos_;
                ix->args.push_back(std::move(e));
                ix->args.push_back(expression());
                expect("]");
                e = std::move(ix);
            } else if (peek(".")) {
                ++pos_;
                // Made after the `.` is passed, so the node's place is the member name, while an
                // Index node points at its `[`.
                auto m = make_expr(Expr::Kind::Member, cur().span);
                if (cur().kind != Token::Kind::Ident) fail(fmt::format("expected a member name, found {}", describe(cur())));
                m->name = toks_[pos_++].text;
                m->args.push_back(std::move(e));
                e = std::move(m);
            } else {
                return e;
            }
        }
    }

    ExprPtr primary() {
        const Token& t = cur();
        if (t.kind == Token::Kind::Int) {
            auto e = make_expr(Expr::Kind::Int, t.span);
            e->int_value = t.int_value;
            e->suffix = t.suffix;
            e->name = t.text;
            ++pos_;
            return e;
        }
        if (t.kind == Token::Kind::Float) {
            auto e = make_expr(Expr::Kind::Float, t.span);
            e->float_value = t.float_value;
            e->suffix = t.suffix;
            e->name = t.text;
            ++pos_;
            return e;
        }
        if (accept("(")) {
            ExprPtr e = expression();
            expect(")");
            // Parentheses get no node of their own. `check_mixing` reads this flag, so `(a + b) &
            // c` passes while `a + b & c` fails.
            e->parenthesized = true;
            return e;
        }
        if (t.kind == Token::Kind::Ident && (t.text == "true" || t.text == "false")) {
            auto e = make_expr(Expr::Kind::Bool, t.span);
            e->bool_value = t.text == "true";
            ++pos_;
            return e;
        }
        if (t.kind == Token::Kind::Ident && !kKeywords.count(t.text)) {
            const Span span = t.span;
            std::optional<TypeRef> templ;
            std::string name;
            // For a name that takes no template list the `<` stays unread until `relational` finds
            // it, so `n < 4` is a comparison.
            if (takes_template(t.text) && next_tok().kind == Token::Kind::Punct && next_tok().text == "<") {
                templ = type_ref();
                name = templ->name;
            } else {
                name = ident();
            }
            if (peek("(")) {
                // Constructors and function calls share this node. `vec3<f32>(1.0)` has `templ`
                // set, but `vec3(1.0)` and `f(1.0)` do not, so only the name tells those two
                // apart.
                auto call = make_expr(Expr::Kind::Call, span);
                call->name = name;
                call->templ = std::move(templ);
                ++pos_;
                while (!peek(")")) {
                    call->args.push_back(expression());
                    if (!accept(",")) break;
                }
                expect(")");
                return call;
            }
            if (templ) fail_at(span, fmt::format("type `{}` used as a value; call it to construct a value", name));
            auto e = make_expr(Expr::Kind::Ident, span);
            e->name = name;
            return e;
        }
        fail(fmt::format("expected an expression, found {}", describe(t)));
    }
};

}  // namespace

// Brings both kinds of failure to one result type: an error from `tokenize` passes through
// unchanged, and a Failure hands over its Error. Other exceptions, such as running out of memory,
// are not caught here.
tl::expected<Module, Error> parse(std::string_view source) {
    auto tokens = tokenize(source);
    if (!tokens) return tl::unexpected(tokens.error());
    try {
        Parser p(std::move(*tokens));
        return p.module();
    } catch (const Failure& f) {
        return tl::unexpected(f.error);
    }
}

}  // namespace wgsl
