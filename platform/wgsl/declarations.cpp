// Module-scope declarations: structs and their layout, aliases, constants,
// overrides, resources and function signatures.
#include "wgsl/checker.hpp"

#include <functional>

namespace wgsl::detail {

// Names that @builtin accepts. read_io tests membership here and nothing more; the stage,
// direction and type of each use are matched later against kIoRules in check_entry_point. A new
// name therefore needs an entry here and at least one row there: without the row it parses but is
// refused on every entry point.
const std::set<std::string, std::less<>> kBuiltinValues = {
    "position", "vertex_index", "instance_index", "front_facing", "frag_depth", "sample_index",
    "sample_mask", "local_invocation_id", "local_invocation_index", "global_invocation_id",
    "workgroup_id", "num_workgroups"};

namespace {

// Limit on how many declarations may be in progress at once. resolve_global compares it with the
// size of resolving_ before adding its own, so 64 can be open and the one that would be the 65th
// fails.
constexpr std::size_t kDeepestDeclarations = 64;

// Compares each attribute with those before it by name alone, so @align(4) @align(8) is a
// duplicate although the arguments differ. The error is placed on the later one.
void no_duplicates(const std::vector<Attribute>& attrs) {
    for (std::size_t i = 0; i < attrs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (attrs[i].name == attrs[j].name) fail(attrs[i].span, fmt::format("duplicate attribute `@{}`", attrs[i].name));
        }
    }
}

}  // namespace

// Takes the argument as a bare word and does not look it up, so a declaration that shares the name
// has no effect on it. The count is tested first because args[0] is read straight after.
std::string attr_word(const Attribute& a) {
    if (a.args.size() != 1 || a.args[0]->kind != Expr::Kind::Ident) fail(a.span, fmt::format("`@{}` needs one name", a.name));
    return a.args[0]->name;
}

// Vets a whole attribute list before its values are read: duplicates first, then words that are
// not attributes at all, then ones in the wrong place. The known set also holds words that a
// caller may not allow, such as blend_src, so that these are reported as misplaced and not as
// unknown. An empty allowed list refuses any attribute.
void only_attributes(const std::vector<Attribute>& attrs, std::initializer_list<const char*> allowed, const char* where) {
    static const std::set<std::string, std::less<>> known = {
        "align", "binding", "builtin", "compute", "const", "diagnostic", "fragment", "group", "id", "interpolate",
        "invariant", "location", "must_use", "size", "vertex", "workgroup_size", "blend_src"};
    no_duplicates(attrs);
    for (const Attribute& a : attrs) {
        if (!known.count(a.name)) fail(a.span, fmt::format("unknown attribute `@{}`", a.name));
        bool ok = false;
        for (const char* n : allowed) ok |= a.name == n;
        if (!ok) fail(a.span, fmt::format("attribute `@{}` is not allowed on {}", a.name, where));
    }
}

// Returns a pointer into the caller's vector, valid as long as that vector is not changed, or null
// when the attribute is absent. The first match is enough because only_attributes has already
// refused duplicates.
const Attribute* find_attr(const std::vector<Attribute>& attrs, std::string_view name) {
    for (const Attribute& a : attrs) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

// Gathers the input and output attributes of a struct member, a parameter or a return type, and
// checks what can be judged from the list alone. A negative location and an empty builtin stand
// for absent. Rules that need the stage or the value's type wait for check_entry_point, since a
// struct may serve several stages.
IoAttrs Checker::read_io(const std::vector<Attribute>& attrs) {
    IoAttrs io;
    if (const Attribute* a = find_attr(attrs, "location")) {
        // Far more than any device has; past it the translation has no place.
        const std::uint32_t location = attr_uint(*a);
        if (location > 4094) fail(a->args[0]->span, fmt::format("`@location({})` is too large", location));
        // The bound just tested also keeps this cast in range; a huge unsigned value could
        // otherwise turn negative and read as no location at all.
        io.location = static_cast<int>(location);
    }
    if (const Attribute* a = find_attr(attrs, "builtin")) {
        io.builtin = attr_word(*a);
        if (!kBuiltinValues.count(io.builtin)) fail(a->args[0]->span, fmt::format("unknown built-in value `{}`", io.builtin));
    }
    // Both attributes were found, so the list is not empty and front() is valid.
    if (io.location >= 0 && !io.builtin.empty()) fail(attrs.front().span, "`@location` and `@builtin` cannot be used together");
    if (const Attribute* a = find_attr(attrs, "interpolate")) {
        // The empty test must stay ahead of the one that reads args[0]. Two arguments at most: the
        // type, then the sampling.
        if (a->args.empty() || a->args.size() > 2 || a->args[0]->kind != Expr::Kind::Ident) fail(a->span, "`@interpolate` needs a type and an optional sampling");
        io.interpolate = a->args[0]->name;
        if (io.interpolate != "flat" && io.interpolate != "linear" && io.interpolate != "perspective")
            fail(a->args[0]->span, fmt::format("unknown interpolation type `{}`", io.interpolate));
        if (a->args.size() == 2) {
            if (a->args[1]->kind != Expr::Kind::Ident) fail(a->args[1]->span, "`@interpolate` sampling must be a name");
            io.sampling = a->args[1]->name;
            if (io.sampling != "center" && io.sampling != "centroid" && io.sampling != "sample" && io.sampling != "first" && io.sampling != "either")
                fail(a->args[1]->span, fmt::format("unknown interpolation sampling `{}`", io.sampling));
        }
        // Works in whatever order the attributes were written, because the location has already
        // been read above.
        if (io.location < 0) fail(a->span, "`@interpolate` needs `@location`");
    }
    if (const Attribute* a = find_attr(attrs, "invariant")) {
        io.invariant = true;
        // A missing @builtin leaves the name empty, so a lone @invariant is refused here as well.
        if (io.builtin != "position") fail(a->span, "`@invariant` is only allowed on `@builtin(position)`");
    }
    return io;
}

// ---- module-scope declarations --------------------------------------------

TypeId Checker::check_constant(Expr& e) {
    // While the flag is set, check_node refuses run-time locals, module-scope variables and calls
    // of user functions. The old value is put back, not cleared, because checking a constant can
    // resolve another declaration, which comes through here again inside the first.
    const bool saved = const_context_;
    const_context_ = true;
    check_value(e);
    const_context_ = saved;
    return e.type;
}

// Works out one module-scope declaration on first use. check_node calls it whenever an expression
// names a constant, variable or type, or calls a function, so the order of declarations in the
// source does not matter. resolving_ holds those in progress and resolved_ those finished; on
// return d.type and the fields for its kind are filled in.
void Checker::resolve_global(GlobalDecl& d) {
    if (resolved_.count(&d)) return;
    // Meeting a declaration that is still in progress means a cycle. With a = b and b = a,
    // resolving a opens b, and b asks for a while a is still in resolving_. The finished test
    // comes first, so shared dependencies are not mistaken for cycles.
    if (resolving_.count(&d)) fail(d.span, fmt::format("`{}` depends on itself", d.name));
    guard_stack(d.span);
    // Declarations written before the ones they use are resolved one inside
    // the other; a long chain of them must not exhaust the stack.
    if (resolving_.size() >= kDeepestDeclarations)
        fail(d.span, fmt::format("declarations depend on each other too deeply at `{}`", d.name));
    resolving_.insert(&d);
    // A declaration may be reached from the middle of a function body. Its own names must be
    // looked up at module scope, so the local scopes are put aside: a local n in that function
    // must not capture the n in a module-scope constant.
    const auto saved_scopes = std::move(scopes_);
    scopes_.clear();
    GlobalDecl* const saved_fn = fn_;
    // With no current function, check_node adds nothing to globals_used or callees, so what this
    // declaration names is not booked to the function that happened to reach it.
    fn_ = nullptr;
    switch (d.kind) {
    case GlobalDecl::Kind::Alias:
        only_attributes(d.attrs, {}, "an alias");
        d.type = resolve_type(*d.alias_of);
        break;
    case GlobalDecl::Kind::Struct: {
        only_attributes(d.attrs, {}, "a struct");
        if (d.members.empty()) fail(d.span, fmt::format("struct `{}` has no members", d.name));
        Type st;
        st.name = d.name;
        // Offsets run forward while align collects the largest member alignment. For { a: f32, b:
        // vec3<f32>, c: f32 } under WGSL's layout, a sits at 0, b is rounded from 4 up to 16 and
        // ends at 28, c takes 28 and ends at 32; the struct aligns to 16 and has size 32.
        std::uint32_t offset = 0, align = 1;
        for (std::size_t i = 0; i < d.members.size(); ++i) {
            StructMember& m = d.members[i];
            for (std::size_t j = 0; j < i; ++j) {
                if (d.members[j].name == m.name) fail(m.span, fmt::format("duplicate member `{}` in struct `{}`", m.name, d.name));
            }
            only_attributes(m.attrs, {"align", "size", "location", "builtin", "interpolate", "invariant"}, "a struct member");
            StructField f;
            f.name = m.name;
            f.type = resolve_type(m.type_ref);
            const Type::Kind k = ty(f.type).kind;
            // No fixed offset could be given to a member that follows an array of unknown length.
            // Such an array is exempt from the constructible test below, which covers the other
            // kinds.
            if (k == Type::Kind::RuntimeArray && i + 1 != d.members.size())
                fail(m.span, fmt::format("runtime-sized array `{}` must be the last member of `{}`", m.name, d.name));
            if (k != Type::Kind::RuntimeArray && !t_.is_constructible(f.type))
                fail(m.type_ref.span, fmt::format("`{}` cannot be a struct member", tname(f.type)));
            f.align = t_.align_of(f.type);
            f.size = t_.size_of(f.type);
            if (const Attribute* a = find_attr(m.attrs, "align")) {
                const std::uint32_t v = attr_uint(*a);
                // Clearing the lowest set bit leaves zero for a power of two: 16 & 15 is 0, but 12
                // & 11 is 8. Zero itself would pass that test, hence the separate comparison.
                if (v == 0 || (v & (v - 1)) != 0) fail(a->args[0]->span, fmt::format("`@align` must be a power of two, found {}", v));
                // An attribute may raise the alignment but not lower it. Among powers of two, not
                // being a multiple means being smaller: for a type aligned to 16, 8 is refused and
                // 32 is taken.
                if (v % f.align != 0) fail(a->span, fmt::format("`@align({})` is smaller than the alignment {} of `{}`", v, f.align, tname(f.type)));
                f.align = v;
            }
            if (const Attribute* a = find_attr(m.attrs, "size")) {
                const std::uint32_t v = attr_uint(*a);
                if (v < f.size) fail(a->span, fmt::format("`@size({})` is smaller than the size {} of `{}`", v, f.size, tname(f.type)));
                // A larger size becomes padding behind the member, because the next offset is
                // counted from it.
                f.size = v;
            }
            const IoAttrs io = read_io(m.attrs);
            f.location = io.location;
            f.builtin = io.builtin;
            f.interpolate = io.interpolate;
            f.sampling = io.sampling;
            f.invariant = io.invariant;
            // Added in 64 bits and tested before offset moves. A 32-bit sum could wrap to a small
            // number and place later members over earlier ones.
            if (static_cast<std::uint64_t>(round_up(f.align, offset)) + f.size > 0xffffffffu)
                fail(m.span, fmt::format("struct `{}` is too large", d.name));
            offset = round_up(f.align, offset);
            f.offset = offset;
            offset += f.size;
            align = std::max(align, f.align);
            st.fields.push_back(f);
        }
        st.struct_align = align;
        // The end is padded to the struct's own alignment so that array elements laid end to end
        // each stay aligned. A lone vec3<f32> ends at 12 and gives a size of 16.
        st.struct_size = round_up(align, offset);
        // The struct enters the type table once its fields, alignment and size are complete, since
        // st is moved away here.
        d.type = shallow(t_.add_struct(std::move(st)), d.span);
        break;
    }
    case GlobalDecl::Kind::Const: {
        VarDecl& v = *d.var;
        only_attributes(v.attrs, {}, "a `const`");
        if (!v.init) fail(v.span, fmt::format("`const {}` needs an initializer", v.name));
        // The initializer is typed by itself first and converted to the declared type afterwards.
        check_constant(*v.init);
        if (v.type_ref) {
            v.type = resolve_type(*v.type_ref);
            convert(*v.init, v.type, fmt::format("initializer of `{}`", v.name));
        } else {
            // The type may stay abstract, unlike for an override or a variable. A constant n = 3
            // can then serve as i32, u32 or f32, whichever each use asks for.
            v.type = v.init->type;
        }
        d.type = v.type;
        const_value(d);  // now, while what it uses is worked out already
        break;
    }
    case GlobalDecl::Kind::Override: {
        VarDecl& v = *d.var;
        only_attributes(v.attrs, {"id"}, "an `override`");
        if (v.type_ref) v.type = resolve_type(*v.type_ref);
        if (v.init) {
            check_constant(*v.init);
            // Lets eval look through overrides for this one call. unset_override_ is cleared
            // first, so that afterwards it tells a missing override value apart from an expression
            // that is no constant. check_constant has already resolved what the default uses.
            eval_overrides_ = true;
            unset_override_ = false;
            const auto value = eval(*v.init);
            eval_overrides_ = false;
            // A default made from an override without one has no value until
            // the pipeline gives that override's.
            if (!value && !unset_override_)
                fail(v.init->span, "the default of an `override` must be a constant or override expression");
            // Defaults of all scalar types share one double: true becomes 1, false 0, and any
            // 32-bit integer fits exactly.
            if (value)
                d.override_default = value->kind == ConstValue::Kind::Int ? static_cast<double>(value->i)
                                   : value->kind == ConstValue::Kind::Float ? value->f : (value->b ? 1.0 : 0.0);
            // Without a declared type the default decides, in its concrete form, because an
            // override needs a definite scalar type: a default of 3 makes an i32.
            if (v.type == kNoType) {
                concretize(*v.init);
                v.type = v.init->type;
            } else {
                convert(*v.init, v.type, fmt::format("default of `{}`", v.name));
            }
        }
        // Covers the override that has neither type nor default, as both branches above leave the
        // type unset in that case.
        if (v.type == kNoType) fail(v.span, fmt::format("`override {}` needs a type or a default", v.name));
        if (!t_.is_scalar(v.type)) fail(v.span, fmt::format("`override {}` must be a scalar, found `{}`", v.name, tname(v.type)));
        if (const Attribute* a = find_attr(v.attrs, "id")) {
            d.override_id = attr_uint(*a);
            if (d.override_id > 65535) fail(a->span, "`@id` must be below 65536");
        } else {
            d.override_id = 0xffffffffu;  // numbered after all explicit ids
        }
        d.type = v.type;
        break;
    }
    case GlobalDecl::Kind::Var: {
        VarDecl& v = *d.var;
        only_attributes(v.attrs, {"group", "binding"}, "a module-scope `var`");
        if (!v.type_ref && !v.init) fail(v.span, fmt::format("module-scope `var {}` needs a type or an initializer", v.name));
        // With a declared type the initializer is left for later, when the address space is known.
        // Without one it has to be checked now, since it supplies the type.
        if (v.type_ref) {
            v.type = resolve_type(*v.type_ref);
        } else {
            check_constant(*v.init);
            concretize(*v.init);
            v.type = v.init->type;
        }
        // Later type errors point at the written type or, failing that, at the initializer that
        // gave it. The test above ensures that one of the two exists.
        const Span type_span = v.type_ref ? v.type_ref->span : v.init->span;
        const Type::Kind k = ty(v.type).kind;
        const bool handle = k == Type::Kind::Sampler || k == Type::Kind::ComparisonSampler || k == Type::Kind::Texture ||
                            k == Type::Kind::DepthTexture || k == Type::Kind::StorageTexture;
        const std::string& sp = v.space_name;
        // Has to come before the address space names are compared: textures and samplers are
        // written with a plain var, which the empty-name case below would refuse.
        if (handle) {
            if (!sp.empty()) fail(v.span, fmt::format("`{}` takes no address space", tname(v.type)));
            v.space = AddressSpace::Handle;
            // A storage texture carries its access mode in its type; the other handles are read.
            v.access = k == Type::Kind::StorageTexture ? ty(v.type).access : Access::Read;
        } else if (sp == "uniform") {
            v.space = AddressSpace::Uniform;
            v.access = Access::Read;
        } else if (sp == "storage") {
            v.space = AddressSpace::Storage;
            v.access = Access::Read;
            // Storage is read-only unless read_write is written out; an explicit read gives the
            // same result as leaving the mode off.
            if (v.access_name == "read_write") v.access = Access::ReadWrite;
            else if (!v.access_name.empty() && v.access_name != "read") fail(v.span, fmt::format("unknown access mode `{}` for storage", v.access_name));
        } else if (sp == "private") {
            v.space = AddressSpace::Private;
        } else if (sp == "workgroup") {
            v.space = AddressSpace::Workgroup;
        } else if (sp.empty()) {
            fail(v.span, fmt::format("module-scope `var {}` needs an address space (`var<private>`, `var<uniform>`, ...)", v.name));
        } else if (sp == "function") {
            fail(v.span, "`var<function>` is only allowed inside functions");
        } else {
            fail(v.span, fmt::format("unknown address space `{}`", sp));
        }
        // Also catches an access mode on a texture or sampler, whose space was set to Handle
        // above.
        if (v.space != AddressSpace::Storage && !v.access_name.empty())
            fail(v.span, fmt::format("only `storage` variables take an access mode"));
        const bool resource = handle || v.space == AddressSpace::Uniform || v.space == AddressSpace::Storage;
        const Attribute* g = find_attr(v.attrs, "group");
        const Attribute* b = find_attr(v.attrs, "binding");
        if (resource) {
            if (!g || !b) fail(v.span, fmt::format("resource `{}` needs both `@group` and `@binding`", v.name));
            // The pair is stored without looking for clashes. Two resources may share it as long
            // as no single entry point reaches both, which check_entry_point decides from
            // has_binding, group and binding.
            d.group = attr_uint(*g);
            d.binding = attr_uint(*b);
            d.has_binding = true;
            if (!handle) {
                if (!t_.is_host_shareable(v.type))
                    fail(type_span, fmt::format("`{}` cannot be stored in a {} buffer", tname(v.type), sp));
                if (v.space == AddressSpace::Uniform && t_.has_runtime_array(v.type))
                    fail(type_span, "a uniform buffer cannot hold a runtime-sized array");
            }
        } else if (g || b) {
            fail((g ? g : b)->span, fmt::format("`@group` and `@binding` are only for resources, not `var<{}>`", sp));
        }
        // Placed before the broader test below so that a runtime-sized array gets the message that
        // names the actual rule.
        if (!resource && t_.has_runtime_array(v.type) )
            fail(type_span, "runtime-sized arrays are only allowed in storage buffers");
        if (!resource && !t_.is_constructible(v.type))
            fail(type_span, fmt::format("`{}` cannot be stored in `var<{}>`", tname(v.type), sp));
        if (v.init) {
            // Private is the one space that takes an initializer here; handles, uniform, storage
            // and workgroup variables are all refused.
            if (v.space != AddressSpace::Private) fail(v.init->span, fmt::format("`var<{}>` cannot have an initializer", sp.empty() ? "handle" : sp));
            // An initializer that supplied the type was already checked above, so it is not
            // checked a second time.
            if (v.type_ref) {
                check_constant(*v.init);
                convert(*v.init, v.type, fmt::format("initializer of `{}`", v.name));
            }
        }
        if (v.space == AddressSpace::Uniform) {
            // WGSL's uniform layout rules: strides and nested structs on 16 bytes.
            std::function<void(TypeId, Span)> check_uniform = [&](TypeId id, Span span) {
                const Type t = ty(id);
                if (t.kind == Type::Kind::Array) {
                    // An array<f32, 4> has a stride of 4 and is refused; an array<vec4<f32>, 4>
                    // has a stride of 16 and passes. The element type is then checked in turn, so
                    // an array of structs has its members tested too.
                    if (t_.stride_of(id) % 16 != 0)
                        fail(span, fmt::format("uniform buffer layout: `{}` has a stride of {} bytes, which is not a multiple of 16",
                                               tname(id), t_.stride_of(id)));
                    check_uniform(t.elem, span);
                } else if (t.kind == Type::Kind::Matrix && t.rows == 2) {
                    // WGSL sets the vec2 columns of these matrices 8 bytes apart, off the 16-byte
                    // step kept here. Three or four rows give columns 16 bytes apart.
                    fail(span, fmt::format("`{}` in a uniform buffer is not supported", tname(id)));
                } else if (t.kind == Type::Kind::Struct) {
                    for (std::size_t i = 0; i < t.fields.size(); ++i) {
                        const StructField& f = t.fields[i];
                        const Type ft = ty(f.type);
                        // In { a: f32, b: Inner } where Inner holds one f32, b lands at offset 4
                        // and is refused; @align(16) on b moves it to 16.
                        if ((ft.kind == Type::Kind::Struct || ft.kind == Type::Kind::Array) && f.offset % 16 != 0)
                            fail(span, fmt::format("uniform buffer layout: member `{}` of `{}` is at offset {}, which is not a multiple of 16",
                                                   f.name, t.name, f.offset));
                        // A nested struct occupies a whole number of 16-byte blocks. If it sits at
                        // 16 with size 4 and the next member is at 20, the gap of 4 is less than
                        // 16 and the layout is refused; the next member has to start at 32. The
                        // last member has no follower to test.
                        if (ft.kind == Type::Kind::Struct && i + 1 < t.fields.size() &&
                            t.fields[i + 1].offset - f.offset < round_up(16, f.size))
                            fail(span, fmt::format("uniform buffer layout: member `{}` of `{}` must start at least {} bytes after `{}`",
                                                   t.fields[i + 1].name, t.name, round_up(16, f.size), f.name));
                        check_uniform(f.type, span);
                    }
                }
            };
            check_uniform(v.type, type_span);
        }
        d.type = v.type;
        break;
    }
    // Resolves the signature and leaves the body alone. That is what a caller needs to check its
    // arguments and result, so two functions that name each other in their bodies do not count as
    // a cycle here.
    case GlobalDecl::Kind::Function: {
        only_attributes(d.attrs, {"vertex", "fragment", "compute", "workgroup_size", "must_use"}, "a function");
        // stage keeps the last attribute found, so the count is what reveals a function with two.
        int stages = 0;
        if (find_attr(d.attrs, "vertex")) { d.stage = Stage::Vertex; ++stages; }
        if (find_attr(d.attrs, "fragment")) { d.stage = Stage::Fragment; ++stages; }
        if (find_attr(d.attrs, "compute")) { d.stage = Stage::Compute; ++stages; }
        if (stages > 1) fail(d.span, fmt::format("function `{}` has more than one stage attribute", d.name));
        if (const Attribute* w = find_attr(d.attrs, "workgroup_size")) {
            if (d.stage != Stage::Compute) fail(w->span, "`@workgroup_size` is only allowed on `@compute` functions");
            // The upper bound also keeps the index below inside the three-element arrays.
            if (w->args.empty() || w->args.size() > 3) fail(w->span, "`@workgroup_size` takes one to three sizes");
            std::optional<TypeId> concrete;
            // A size made from an override without a default is the
            // pipeline's to give, so it is not checked here; this layer gives
            // no override values, and the translation builds such a size as 1.
            bool supplied[3] = {false, false, false};
            for (std::size_t i = 0; i < w->args.size(); ++i) {
                eval_overrides_ = true;
                d.workgroup_size[i] = attr_uint(*w, i);
                supplied[i] = unset_override_;
                eval_overrides_ = false;
                const Expr& a = *w->args[i];
                if (a.type != i32() && a.type != u32() && !t_.is_abstract(a.type))
                    fail(a.span, fmt::format("`@workgroup_size` sizes must be `i32` or `u32`, found `{}`", tname(a.type)));
                // Abstract sizes adapt to the others and take no part in the comparison: (8, 4u,
                // 2u) is accepted, while (8u, 4i) mixes two concrete types and fails.
                if (t_.is_abstract(a.type)) continue;
                if (concrete && *concrete != a.type)
                    fail(a.span, fmt::format("`@workgroup_size` sizes must all have one type: `{}` and `{}`", tname(*concrete), tname(a.type)));
                concrete = a.type;
            }
            // The shader compiler's own limits: sizes past them cannot be built.
            static constexpr std::uint32_t kLargest[3] = {1024, 1024, 64};
            // Limits go by position, so (8, 8, 128) fails on its third size, where 64 is the most.
            // Sizes that were not written are not tested.
            for (std::size_t i = 0; i < w->args.size(); ++i) {
                if (supplied[i]) continue;
                if (d.workgroup_size[i] == 0) fail(w->args[i]->span, "workgroup size must be at least 1");
                if (d.workgroup_size[i] > kLargest[i])
                    fail(w->args[i]->span, fmt::format("workgroup size {} is larger than {}, the most this compiler builds", d.workgroup_size[i], kLargest[i]));
            }
        } else if (d.stage == Stage::Compute) {
            fail(d.span, fmt::format("`@compute` function `{}` needs `@workgroup_size`", d.name));
        }
        for (FnParam& p : d.params) {
            only_attributes(p.var.attrs, {"location", "builtin", "interpolate", "invariant"}, "a parameter");
            for (const FnParam& q : d.params) {
                // Stops at the parameter itself, so each is compared with the earlier ones and the
                // error falls on the second of a pair.
                if (&q == &p) break;
                if (q.var.name == p.var.name) fail(p.var.span, fmt::format("duplicate parameter `{}`", p.var.name));
            }
            p.var.type = resolve_type(*p.var.type_ref);
            p.var.io = read_io(p.var.attrs);
            // read_io has run by now, so a malformed attribute is reported as such before its
            // place is questioned.
            if (d.stage == Stage::None && !p.var.attrs.empty())
                fail(p.var.attrs.front().span, fmt::format("IO attributes are only allowed on entry point parameters, not on `{}`", d.name));
            const Type pt = ty(p.var.type);
            if (pt.kind == Type::Kind::Pointer) {
                // Pointers into other address spaces are refused as parameters. For the remaining
                // types below, samplers and sampled or depth textures are let through by kind, and
                // anything else has to be constructible.
                if (pt.space != AddressSpace::Function && pt.space != AddressSpace::Private)
                    fail(p.var.span, fmt::format("pointer parameters must point into `function` or `private` memory, found `{}`", tname(p.var.type)));
            } else if (pt.kind == Type::Kind::RuntimeArray || (pt.kind != Type::Kind::Sampler && pt.kind != Type::Kind::ComparisonSampler &&
                                                                pt.kind != Type::Kind::Texture && pt.kind != Type::Kind::DepthTexture &&
                                                                !t_.is_constructible(p.var.type))) {
                fail(p.var.span, fmt::format("`{}` cannot be a parameter type", tname(p.var.type)));
            }
        }
        only_attributes(d.return_attrs, {"location", "builtin", "interpolate", "invariant"}, "a return type");
        // A function without a return type gets void. check_entry_point relies on this: when
        // d.type is not void, it reads return_type without testing it.
        d.type = d.return_type ? resolve_type(*d.return_type) : t_.void_type();
        d.return_io = read_io(d.return_attrs);
        if (d.stage == Stage::None && !d.return_attrs.empty())
            fail(d.return_attrs.front().span, fmt::format("IO attributes are only allowed on entry point results, not on `{}`", d.name));
        if (d.return_type && !t_.is_constructible(d.type))
            fail(d.return_type->span, fmt::format("`{}` cannot be returned", tname(d.type)));
        break;
    }
    case GlobalDecl::Kind::ConstAssert:
        // Has nothing to fill in; the declaration is simply marked as resolved below.
        break;
    }
    // Gives the interrupted function its scopes back, and fn_ next, so that checking goes on where
    // it left off.
    scopes_ = std::move(saved_scopes);
    fn_ = saved_fn;
    // Leaves the in-progress set before joining the finished one; were it left behind, it would go
    // on counting toward the depth limit.
    resolving_.erase(&d);
    resolved_.insert(&d);
}


}  // namespace wgsl::detail
