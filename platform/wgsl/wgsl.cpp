/*
 * Chains the translation stages, handing the first failure back as an error value and running
 * nothing after it. Text becomes a validated module with its reflection, which a caller keeps and
 * compiles per entry point. Each compile goes through GLSL to SPIR-V words, and the batch form
 * loads once and reuses that one shader.
 */
#include "wgsl/wgsl.hpp"

#include "wgsl/invariant_position.hpp"
#include "wgsl/spirv.hpp"

#include <fmt/format.h>

namespace wgsl {

tl::expected<Shader, Error> load(std::string_view source) {
    auto parsed = parse(source);
    if (!parsed) return tl::unexpected(parsed.error());
    auto module = std::make_shared<Module>(std::move(*parsed));
    // Must come before reflection: validation writes types, layouts and override ids into the
    // module that `reflect` and `to_glsl` then read.
    if (auto ok = validate(*module); !ok) return tl::unexpected(ok.error());
    Shader s;
    s.reflection = reflect(*module);
    s.module = std::move(module);
    return s;
}

tl::expected<Compiled, Error> compile(const Shader& shader, std::string_view entry_point, const GlslOptions& options) {
    const EntryPoint* ep = find_entry_point(shader.reflection, entry_point);
    if (!ep) {
        Error e;
        e.kind = ErrorKind::Translation;
        e.message = fmt::format("no entry point `{}`", entry_point);
        return tl::unexpected(e);
    }
    auto glsl = to_glsl(*shader.module, entry_point, options);
    if (!glsl) return tl::unexpected(glsl.error());
    auto words = glsl_to_spirv(*glsl, ep->stage, entry_point);
    if (!words) return tl::unexpected(words.error());
    // Done before the validity check below, so the words checked are the ones handed out.
    if (ep->stage == Stage::Vertex) {
        if (auto lifted = lift_invariant_position(*words); !lifted) return tl::unexpected(lifted.error());
    }
    if (const std::string bad = invalid_spirv(*words); !bad.empty()) {
        Error e;
        e.kind = ErrorKind::Compilation;
        e.message = fmt::format("internal translation error: invalid SPIR-V for `{}`: {}", entry_point, bad);
        return tl::unexpected(e);
    }
    Compiled c;
    c.stage = ep->stage;
    c.entry = *ep;
    c.glsl = std::move(*glsl);
    c.spirv = std::move(*words);
    return c;
}

tl::expected<std::vector<Compiled>, Error> compile_all(std::string_view source, const GlslOptions& options) {
    auto shader = load(source);
    if (!shader) return tl::unexpected(shader.error());
    std::vector<Compiled> out;
    for (const EntryPoint& ep : shader->reflection.entry_points) {
        auto c = compile(*shader, ep.name, options);
        // One failing entry point drops the results gathered so far; callers get all of them or an
        // error.
        if (!c) return tl::unexpected(c.error());
        out.push_back(std::move(*c));
    }
    return out;
}

}  // namespace wgsl
