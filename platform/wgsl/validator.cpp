#include "wgsl/validator.hpp"

#include "wgsl/checker.hpp"

#include <functional>

namespace wgsl {

namespace detail {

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
