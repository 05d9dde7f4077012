/*
 * Turns a checked module into plain records that a pipeline can be built from. One pass over the
 * declarations gathers resource bindings, struct layouts and overrides; a second handles functions
 * with a shader stage, collecting their inputs and outputs and then walking the functions they
 * call to find the resources in use. Module-wide and per-entry bindings come from the same helper,
 * so both lists describe a variable alike. Type ids, struct layouts, `callees` and `globals_used`
 * are taken as already filled in.
 */
#include "wgsl/reflect.hpp"

#include <algorithm>
#include <set>

namespace wgsl {

namespace {

// Dereferences `g.var`, so it may only be given a variable declaration. Fields that do not apply
// to the binding's kind keep their defaults; a sampler, for instance, keeps size 0.
Binding binding_of(const GlobalDecl& g, const TypeTable& types) {
    Binding b;
    b.group = g.group;
    b.binding = g.binding;
    b.name = g.name;
    b.type = types.name(g.type);
    const Type& t = types.at(g.type);
    const VarDecl& v = *g.var;
    switch (t.kind) {
    case Type::Kind::Sampler: b.kind = BindingKind::Sampler; break;
    case Type::Kind::ComparisonSampler: b.kind = BindingKind::ComparisonSampler; break;
    case Type::Kind::Texture:
    case Type::Kind::DepthTexture:
        b.kind = t.kind == Type::Kind::Texture ? BindingKind::SampledTexture : BindingKind::DepthTexture;
        b.dim = t.dim;
        // A depth texture has no sample type of its own in the type table lookup here, so it is
        // reported as F32.
        b.sample_type = t.kind == Type::Kind::Texture ? t.scalar : Scalar::F32;
        b.multisampled = t.multisampled;
        break;
    case Type::Kind::StorageTexture:
        b.kind = BindingKind::StorageTexture;
        b.dim = t.dim;
        b.format = t.format;
        b.access = t.access;
        b.sample_type = t.scalar;
        break;
    default:
        // Whatever is not a sampler or texture is a buffer. The address space picks out uniforms;
        // the rest count as read-only storage unless their access is ReadWrite.
        if (v.space == AddressSpace::Uniform) b.kind = BindingKind::UniformBuffer;
        else b.kind = v.access == Access::ReadWrite ? BindingKind::StorageBuffer : BindingKind::ReadOnlyStorageBuffer;
        b.access = v.access;
        b.size = types.size_of(g.type);
        break;
    }
    return b;
}

void sort_bindings(std::vector<Binding>& list) {
    std::sort(list.begin(), list.end(), [](const Binding& a, const Binding& b) {
        return a.group != b.group ? a.group < b.group : a.binding < b.binding;
    });
}

IoVariable io_of(const TypeTable& types, TypeId type, std::uint32_t location, std::string name, std::string interpolate) {
    IoVariable io;
    io.location = location;
    io.name = std::move(name);
    io.type = types.name(type);
    const Type& t = types.at(type);
    io.scalar = t.scalar;
    // A `vec3<f32>` gives scalar F32 with 3 components, and a plain `f32` gives 1.
    io.components = t.kind == Type::Kind::Vector ? t.n : 1;
    io.interpolate = std::move(interpolate);
    return io;
}

// Inputs or outputs of one side: a struct's members, or one attributed value.
void collect_io(const TypeTable& types, TypeId type, const IoAttrs& attrs, const std::string& name,
                std::vector<IoVariable>& out, std::vector<std::string>& builtins) {
    const Type& t = types.at(type);
    if (t.kind == Type::Kind::Struct) {
        // A built-in is listed by name only, and a negative location means none was given, so a
        // member with neither is left out. Testing the sign first also keeps the cast to unsigned
        // from turning -1 into a huge location.
        for (const StructField& f : t.fields) {
            if (!f.builtin.empty()) builtins.push_back(f.builtin);
            else if (f.location >= 0) out.push_back(io_of(types, f.type, static_cast<std::uint32_t>(f.location), f.name, f.interpolate));
        }
        return;
    }
    if (!attrs.builtin.empty()) {
        builtins.push_back(attrs.builtin);
    } else if (attrs.location >= 0) {
        out.push_back(io_of(types, type, static_cast<std::uint32_t>(attrs.location), name, attrs.interpolate));
    }
}

}  // namespace

Reflection reflect(const Module& m) {
    Reflection r;
    const TypeTable& types = m.types;
    for (const auto& d : m.decls) {
        // Variables without a binding, such as private ones, are not resources and are passed
        // over.
        if (d->kind == GlobalDecl::Kind::Var && d->has_binding) r.bindings.push_back(binding_of(*d, types));
        if (d->kind == GlobalDecl::Kind::Struct) {
            const Type& t = types.at(d->type);
            StructLayout s;
            s.name = t.name;
            s.size = t.struct_size;
            s.align = t.struct_align;
            for (const StructField& f : t.fields) s.members.push_back(MemberLayout{f.name, types.name(f.type), f.offset, f.size, f.align});
            r.structs.push_back(std::move(s));
        }
        if (d->kind == GlobalDecl::Kind::Override) {
            Override o;
            o.name = d->name;
            o.id = d->override_id;
            o.type = types.name(d->type);
            o.default_value = d->override_default;
            r.overrides.push_back(std::move(o));
        }
    }
    sort_bindings(r.bindings);
    for (const auto& d : m.decls) {
        if (d->kind != GlobalDecl::Kind::Function || d->stage == Stage::None) continue;
        EntryPoint ep;
        ep.name = d->name;
        ep.stage = d->stage;
        std::copy(std::begin(d->workgroup_size), std::end(d->workgroup_size), std::begin(ep.workgroup_size));
        for (const FnParam& p : d->params) collect_io(types, p.var.type, p.var.io, p.var.name, ep.inputs, ep.builtin_inputs);
        // The return value has no name, so an attributed scalar or vector is listed with an empty
        // one; members of a returned struct keep theirs.
        if (d->type != types.void_type()) collect_io(types, d->type, d->return_io, "", ep.outputs, ep.builtin_outputs);
        auto by_location = [](const IoVariable& a, const IoVariable& b) { return a.location < b.location; };
        std::sort(ep.inputs.begin(), ep.inputs.end(), by_location);
        std::sort(ep.outputs.begin(), ep.outputs.end(), by_location);
        // Walks the call graph from the entry point with an explicit list instead of recursion, so
        // a very long chain of calls cannot use up the stack. `seen` makes each function count
        // once, however many callers it has.
        std::set<const GlobalDecl*> seen;
        std::vector<const GlobalDecl*> todo{d.get()};
        while (!todo.empty()) {
            const GlobalDecl* f = todo.back();
            todo.pop_back();
            if (!seen.insert(f).second) continue;
            for (const GlobalDecl* g : f->globals_used) {
                // Several functions may use the same variable; the name, unique at module scope,
                // keeps it to one entry.
                if (g->has_binding && std::none_of(ep.bindings.begin(), ep.bindings.end(),
                                                   [&](const Binding& b) { return b.name == g->name; }))
                    ep.bindings.push_back(binding_of(*g, types));
            }
            for (const GlobalDecl* c : f->callees) todo.push_back(c);
        }
        sort_bindings(ep.bindings);
        r.entry_points.push_back(std::move(ep));
    }
    return r;
}

// The result points into `r.entry_points`, so it lasts only while `r` lives and that vector is
// unchanged. It is null when no name matches.
const EntryPoint* find_entry_point(const Reflection& r, std::string_view name) {
    for (const EntryPoint& e : r.entry_points) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

const StructLayout* find_struct(const Reflection& r, std::string_view name) {
    for (const StructLayout& s : r.structs) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace wgsl
