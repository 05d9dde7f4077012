// Entry points: their inputs and outputs, and what their stage allows.
#include "wgsl/checker.hpp"

namespace wgsl::detail {

// ---- entry points ----------------------------------------------------------

namespace {

// One permitted use of a built-in value: the stage, the direction and the type it must have there.
// The type is text because check_io compares it with what tname prints, so its spelling has to
// match that exactly.
struct IoRule {
    const char* name;
    Stage stage;
    bool input;
    const char* type;
};

// Each combination of name, stage and direction has its own row. position is a vertex output and
// also a fragment input, and sample_mask goes both ways in the fragment stage, so a name alone
// does not identify a rule.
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

// Checks the interface first, then everything the entry point can reach. It needs the signature
// resolved and the bodies of reachable functions checked beforehand, because globals_used, callees
// and the stage-only records are filled in while expressions are checked.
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
    // The caller passes the sets of what has been seen, one pair for inputs and another for
    // outputs. Location 0 may therefore be used once in each direction, and a struct's members
    // share the sets with the plain parameters beside it.
    auto check_io = [&](const Io& io, bool input, std::set<int>& locations, std::set<std::string>& builtins) {
        if (!io.builtin.empty()) {
            if (!kBuiltinValues.count(io.builtin)) fail(io.span, fmt::format("unknown built-in value `{}`", io.builtin));
            const IoRule* rule = nullptr;
            for (const IoRule& r : kIoRules) {
                // Name, stage and direction must all agree; a known built-in used in the wrong
                // stage leaves rule null and is reported as misplaced.
                if (io.builtin == r.name && r.stage == stage && r.input == input) rule = &r;
            }
            if (!rule)
                fail(io.span, fmt::format("built-in `{}` is not an {} of the {} stage", io.builtin, input ? "input" : "output", stage_name(stage)));
            if (tname(io.type) != rule->type)
                fail(io.span, fmt::format("built-in `{}` must be `{}`, found `{}`", io.builtin, rule->type, tname(io.type)));
            if (!builtins.insert(io.builtin).second) fail(io.span, fmt::format("built-in `{}` appears twice", io.builtin));
            // A built-in is complete here; the location rules below are for user-defined values.
            return;
        }
        if (io.location < 0) fail(io.span, fmt::format("entry point {} `{}` needs `@location` or `@builtin`", input ? "input" : "output", io.name));
        if (stage == Stage::Compute) fail(io.span, "compute entry points have no `@location` inputs or outputs");
        if (stage == Stage::Fragment && !input && io.location > 7)
            fail(io.span, fmt::format("fragment output `@location({})` is past the last colour attachment, 7", io.location));
        const Type t = ty(io.type);
        if ((t.kind != Type::Kind::Scalar && t.kind != Type::Kind::Vector) || t.scalar == Scalar::Bool)
            fail(io.span, fmt::format("`@location` values must be numeric scalars or vectors, found `{}`", tname(io.type)));
        const bool integer = t.scalar == Scalar::I32 || t.scalar == Scalar::U32;
        // Vertex outputs and fragment inputs are interpolated between the stages, which integers
        // cannot be, hence the need for flat. Vertex inputs and fragment outputs do not cross that
        // gap and are exempt.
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
        // Members are reported at the span of the parameter or return type, not at their own
        // declaration, because the same struct may be fine in another entry point.
        for (const StructField& f : ty(st).fields) {
            if (ty(f.type).kind == Type::Kind::Struct) fail(span, fmt::format("entry point structs cannot nest: member `{}` of `{}`", f.name, ty(st).name));
            check_io(Io{span, f.name, f.type, f.location, f.builtin, f.interpolate}, input, locs, bis);
        }
    };
    std::set<int> in_locs, out_locs;
    std::set<std::string> in_bis, out_bis;
    for (FnParam& p : d.params) {
        if (ty(p.var.type).kind == Type::Kind::Struct) {
            // Attributes on the parameter itself would be ambiguous, as each member has to carry
            // its own.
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
    // Both the struct and the plain return path fill out_bis, so this one test covers either form,
    // and also a vertex function that returns nothing.
    if (stage == Stage::Vertex && !out_bis.count("position"))
        fail(d.span, fmt::format("vertex entry point `{}` must output `@builtin(position)`", d.name));
    // Stage restrictions of everything the entry point reaches.
    std::set<const GlobalDecl*> seen;
    // Walks the call graph from the entry point with an explicit stack. seen lets a helper shared
    // by several callers be looked at once, and would also end the walk if calls formed a loop.
    std::vector<const GlobalDecl*> todo{&d};
    std::map<std::pair<std::uint32_t, std::uint32_t>, const GlobalDecl*> bindings;
    while (!todo.empty()) {
        const GlobalDecl* f = todo.back();
        todo.pop_back();
        if (!seen.insert(f).second) continue;
        if (stage != Stage::Fragment) {
            // The record belongs to the function that contains the restricted operation. Callers
            // need none, since the walk arrives at that function through callees.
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
                // Kept across the whole walk, so clashes are found between resources used by
                // different functions. emplace leaves the first holder in place; the same variable
                // reached twice is no clash, which is why the pointers are compared.
                auto [it, fresh] = bindings.emplace(std::make_pair(g->group, g->binding), g);
                if (!fresh && it->second != g)
                    fail(g->span, fmt::format("`{}` and `{}` both use `@group({}) @binding({})` in entry point `{}`", it->second->name,
                                              g->name, g->group, g->binding, d.name));
            }
            // Reading g->var needs no test, because check_node puts nothing but variables into
            // globals_used.
            if (stage == Stage::Vertex && g->var->space == AddressSpace::Storage && g->var->access == Access::ReadWrite)
                fail(g->span, fmt::format("vertex entry point `{}` cannot use the writable storage buffer `{}`", d.name, g->name));
            if (stage != Stage::Compute && g->var->space == AddressSpace::Workgroup)
                fail(g->span, fmt::format("`var<workgroup> {}` is only usable from compute shaders", g->name));
        }
        for (const GlobalDecl* c : f->callees) todo.push_back(c);
    }
}

}  // namespace wgsl::detail
