#include "wgsl/validator.hpp"

#include "wgsl/checker.hpp"

#include <pthread.h>

#include <functional>

namespace wgsl {

namespace detail {

namespace {

// What a check may leave of the stack for the error's way out.
constexpr std::uintptr_t kStackReserve = 512 * 1024;

// The lowest address of this thread's stack plus the reserve; without
// that, a budget below the current frame.
std::uintptr_t stack_floor() {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    pthread_attr_t attr;
    void* low = nullptr;
    std::size_t size = 0;
    bool known = false;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        known = pthread_attr_getstack(&attr, &low, &size) == 0;
        pthread_attr_destroy(&attr);
    }
    const auto floor = reinterpret_cast<std::uintptr_t>(low);
    if (!known || here < floor + 2 * kStackReserve) return here > 2 * kStackReserve ? here - 2 * kStackReserve : 0;
    return floor + kStackReserve;
}

}  // namespace

Checker::Checker(Module& module) : m_(module), t_(module.types), stack_floor_(stack_floor()) {}

void Checker::guard_stack(Span span) const {
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stack_floor_)
        fail(span, "declarations and expressions nested too deeply");
}

void Checker::run() {
    for (auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::ConstAssert) continue;
        auto [it, fresh] = globals_.emplace(d->name, d.get());
        if (!fresh) {
            // The second declaration is the mistake (an author's, after the
            // engine's interface); the label says where the first stands.
            fail(d->span, fmt::format("redefinition of `{}`", d->name),
                 fmt::format("first declared at line {}:{}", it->second->span.line, it->second->span.column));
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
    // No recursion: WGSL functions form a tree of calls. Walked with a
    // stack of its own, as a chain of calls may be as long as the module.
    std::map<const GlobalDecl*, int> state;  // 1 on the walk's path, 2 done
    for (auto& d : m_.decls) {
        if (d->kind != GlobalDecl::Kind::Function || state[d.get()] != 0) continue;
        std::vector<std::pair<const GlobalDecl*, std::size_t>> path{{d.get(), 0}};
        state[d.get()] = 1;
        while (!path.empty()) {
            auto& [f, next] = path.back();
            const auto& calls = call_sites_[f];
            if (next == calls.size()) {
                state[f] = 2;
                path.pop_back();
                continue;
            }
            const auto& [callee, span] = calls[next++];
            if (state[callee] == 1) fail(span, fmt::format("recursion is not allowed: `{}` calls `{}`", f->name, callee->name));
            if (state[callee] == 0) {
                state[callee] = 1;
                path.emplace_back(callee, 0);
            }
        }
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
