/*
 * Translates one entry point of a WGSL module into the text of a complete GLSL 450 shader. to_glsl
 * looks the entry point up and hands it to a Writer, whose run() collects the functions and
 * globals it reaches and appends declarations and function bodies to one string, `head`.
 * entry_main then closes that string with a main() that maps GLSL inputs and outputs to the WGSL
 * signature. Order matters throughout, since GLSL needs a name declared before its use. Whatever
 * cannot be translated leaves through fail() as an exception, which to_glsl turns back into a
 * returned Error.
 */
#include "wgsl/glsl.hpp"

#include "wgsl/glsl_writer.hpp"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <set>

namespace wgsl {

namespace glsl_detail {

// Does not return: it throws a Failure, which to_glsl catches. Callers such as builtin_in depend
// on that and have no return statement after the call, so this must keep throwing on each path.
void fail(Span span, std::string message) {
    Error e;
    e.kind = ErrorKind::Translation;
    e.span = span;
    e.message = std::move(message);
    throw Failure{std::move(e)};
}

namespace {

// Signed remainder is built from the division because GLSL leaves % undefined for negative
// operands: -7 and 3 give -7 - 3 * -2 = -1. Packing masks each component to 8 bits, so the signed
// variant can reuse the unsigned one: -1 becomes 0xff. Unpacking signed bytes shifts each to the
// top of its word and back down arithmetically, which turns 0xff into -1 again. A helper must
// stand after the ones it calls, as the float wgsl_quantize does after the vec2 one.
const char* kPrelude = R"(// WGSL's integer division and remainder: x / 0 = x, x % 0 = 0, MIN / -1 = MIN.
int wgsl_div(int a, int b) { return (b == 0 || (a == int(0x80000000u) && b == -1)) ? a : a / b; }
int wgsl_mod(int a, int b) { return (b == 0 || (a == int(0x80000000u) && b == -1)) ? 0 : a - b * (a / b); }
uint wgsl_div(uint a, uint b) { return b == 0u ? a : a / b; }
uint wgsl_mod(uint a, uint b) { return b == 0u ? 0u : a % b; }
float wgsl_fmod(float a, float b) { return a - b * trunc(a / b); }
vec2 wgsl_fmod(vec2 a, vec2 b) { return a - b * trunc(a / b); }
vec3 wgsl_fmod(vec3 a, vec3 b) { return a - b * trunc(a / b); }
vec4 wgsl_fmod(vec4 a, vec4 b) { return a - b * trunc(a / b); }
vec2 wgsl_quantize(vec2 v) { return unpackHalf2x16(packHalf2x16(v)); }
float wgsl_quantize(float v) { return wgsl_quantize(vec2(v, 0.0)).x; }
vec3 wgsl_quantize(vec3 v) { return vec3(wgsl_quantize(v.xy), wgsl_quantize(v.z)); }
vec4 wgsl_quantize(vec4 v) { return vec4(wgsl_quantize(v.xy), wgsl_quantize(v.zw)); }
uint wgsl_pack4xU8(uvec4 v) { uvec4 b = v & 0xffu; return b.x | (b.y << 8) | (b.z << 16) | (b.w << 24); }
uint wgsl_pack4xI8(ivec4 v) { return wgsl_pack4xU8(uvec4(v)); }
uint wgsl_pack4xU8Clamp(uvec4 v) { return wgsl_pack4xU8(min(v, uvec4(255u))); }
uint wgsl_pack4xI8Clamp(ivec4 v) { return wgsl_pack4xU8(uvec4(clamp(v, ivec4(-128), ivec4(127)))); }
uvec4 wgsl_unpack4xU8(uint p) { return (uvec4(p) >> uvec4(0u, 8u, 16u, 24u)) & 0xffu; }
ivec4 wgsl_unpack4xI8(uint p) { return (ivec4(uvec4(p) << uvec4(24u, 16u, 8u, 0u))) >> 24; }
int wgsl_dot4I8Packed(uint a, uint b) { ivec4 x = wgsl_unpack4xI8(a), y = wgsl_unpack4xI8(b); return x.x * y.x + x.y * y.y + x.z * y.z + x.w * y.w; }
uint wgsl_dot4U8Packed(uint a, uint b) { uvec4 x = wgsl_unpack4xU8(a), y = wgsl_unpack4xU8(b); return x.x * y.x + x.y * y.y + x.z * y.z + x.w * y.w; }
)";

}  // namespace

// Appends integer vector overloads to the fixed text. They work component by component through the
// scalar helpers, so a zero divisor affects only its own component: wgsl_div of (7, 5) by (2, 0)
// gives (3, 5). The scalar versions must therefore come first in the output.
std::string prelude() {
    std::string out = kPrelude;
    for (const char* s : {"i", "u"}) {
        const char* scalar = s[0] == 'i' ? "int" : "uint";
        for (int n = 2; n <= 4; ++n) {
            const std::string v = fmt::format("{}vec{}", s, n);
            static const char* comp = "xyzw";
            for (const char* f : {"wgsl_div", "wgsl_mod"}) {
                std::string body;
                // For wgsl_div on ivec2 the body becomes `wgsl_div(a.x, b.x), wgsl_div(a.y, b.y)`,
                // which the next line wraps in an ivec2 constructor.
                for (int k = 0; k < n; ++k) body += fmt::format("{}{}(a.{}, b.{})", k ? ", " : "", f, comp[k], comp[k]);
                out += fmt::format("{} {}({} a, {} b) {{ return {}({}); }}\n", v, f, v, v, v, body);
            }
            // GLSL's own dot() takes only floating-point vectors, so the integer one is written
            // out as a sum of products.
            std::string dot;
            for (int k = 0; k < n; ++k) dot += fmt::format("{}a.{} * b.{}", k ? " + " : "", comp[k], comp[k]);
            out += fmt::format("{} wgsl_dot({} a, {} b) {{ return {}; }}\n", scalar, v, v, dot);
        }
    }
    return out;
}

// GLSL names are ASCII; WGSL's may hold any letters. Other bytes are spelled out.
std::string ascii(const std::string& name) {
    std::string out;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // A two-byte UTF-8 letter such as `é` comes out as `_xc3_xa9`. The cast to unsigned above
        // matters: with a signed char, bytes from 0x80 up would be negative and pass as ASCII.
        if (b < 0x80) out += c;
        else out += fmt::format("_x{:02x}", b);
    }
    // GLSL names end at 1024 characters: a long one keeps its start and a
    // hash of the whole, so that names stay apart.
    constexpr std::size_t kLongest = 200;
    if (out.size() > kLongest) {
        // The hash runs over the original name, not the spelled-out text, so names that share
        // their first 180 output characters still differ. The result has 180 + 2 + 16 = 198
        // characters, which stays within kLongest.
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        out = fmt::format("{}_h{:016x}", out.substr(0, kLongest - 20), h);
    }
    return out;
}

// The prefixes keep user names clear of GLSL keywords, of `gl_` built-ins and of the `wgsl_`
// helpers, and keep functions apart from variables. A variable called `sample` becomes `w_sample`.
std::string ident(const std::string& name) { return "w_" + ascii(name); }
std::string fn_ident(const std::string& name) { return "f_" + ascii(name); }

// Narrowing to float first gives the shortest digits that identify the float, not the double. Text
// such as `1` would be an int literal in GLSL, so it becomes `1.0`; `1e+20` already reads as a
// float and stays as it is.
std::string float_text(double v) {
    std::string s = fmt::format("{}", static_cast<float>(v));
    if (s.find_first_of(".e") == std::string::npos && s.find("inf") == std::string::npos && s.find("nan") == std::string::npos) s += ".0";
    return s;
}

const char* dim_suffix(TexDim d) {
    switch (d) {
    case TexDim::D1: return "1D";
    case TexDim::D2: return "2D";
    case TexDim::D2Array: return "2DArray";
    case TexDim::D3: return "3D";
    case TexDim::Cube: return "Cube";
    case TexDim::CubeArray: return "CubeArray";
    }
    return "2D";
}

const char* image_format(const std::string& f) {
    // GLSL has no bgra layout qualifier, so bgra8unorm is declared as rgba8. A format not listed
    // here also comes out as rgba8, without an error, so a newly supported one needs its own row.
    static const std::map<std::string, const char*, std::less<>> formats = {
        {"rgba8unorm", "rgba8"}, {"rgba8snorm", "rgba8_snorm"}, {"rgba8uint", "rgba8ui"}, {"rgba8sint", "rgba8i"},
        {"rgba16uint", "rgba16ui"}, {"rgba16sint", "rgba16i"}, {"rgba16float", "rgba16f"}, {"r32uint", "r32ui"},
        {"r32sint", "r32i"}, {"r32float", "r32f"}, {"rg32uint", "rg32ui"}, {"rg32sint", "rg32i"}, {"rg32float", "rg32f"},
        {"rgba32uint", "rgba32ui"}, {"rgba32sint", "rgba32i"}, {"rgba32float", "rgba32f"}, {"bgra8unorm", "rgba8"}};
    auto it = formats.find(f);
    return it == formats.end() ? "rgba8" : it->second;
}

// Builds main() in two strings at once: interface declarations go straight into `head`, while
// statements gather in `body` and are added at the end. That way `in_0` is declared at global
// scope before main() mentions it. `head` must already declare the entry function, which main()
// calls under its fn_ident name.
void Writer::entry_main(std::string& head) {
    const GlobalDecl& f = entry_;
    const Stage stage = f.stage;
    std::string body;
    auto builtin_in = [&](const std::string& b) -> std::string {
        // GLSL's vertex, instance and sample indices are signed, whereas WGSL types them as u32,
        // hence the uint() casts. As an input, `position` is the fragment coordinate; the vertex
        // output of the same name is handled in `output` below.
        if (b == "vertex_index") return "uint(gl_VertexIndex)";
        if (b == "instance_index") return "uint(gl_InstanceIndex)";
        if (b == "position") return "gl_FragCoord";
        if (b == "front_facing") return "gl_FrontFacing";
        if (b == "sample_index") return "uint(gl_SampleID)";
        if (b == "sample_mask") return "uint(gl_SampleMaskIn[0])";
        if (b == "local_invocation_id") return "gl_LocalInvocationID";
        if (b == "local_invocation_index") return "gl_LocalInvocationIndex";
        if (b == "global_invocation_id") return "gl_GlobalInvocationID";
        if (b == "workgroup_id") return "gl_WorkGroupID";
        if (b == "num_workgroups") return "gl_NumWorkGroups";
        fail(f.span, fmt::format("built-in `{}` cannot be translated", b));
    };
    auto qualifiers = [&](const std::string& interpolate, const std::string& sampling, bool input) {
        // Interpolation applies only between the vertex and fragment stages, so vertex inputs and
        // fragment outputs get no qualifier. A fragment input with `linear` and `centroid` yields
        // `noperspective centroid `, where the trailing space separates it from `in`.
        const bool between = (stage == Stage::Vertex && !input) || (stage == Stage::Fragment && input);
        if (!between) return std::string();
        std::string q;
        if (interpolate == "flat") q = "flat ";
        else if (interpolate == "linear") q = "noperspective ";
        if (sampling == "centroid") q += "centroid ";
        else if (sampling == "sample") q += "sample ";
        return q;
    };
    // Has a side effect: it declares the input in `head` and returns only the name for use in the
    // call. Locations must be distinct across plain parameters and struct fields, or `in_N` would
    // be declared twice.
    auto location_in = [&](int loc, TypeId vtype, const std::string& interpolate, const std::string& sampling) {
        const std::string name = fmt::format("in_{}", loc);
        head += fmt::format("layout(location = {}) {}in {} {};\n", loc, qualifiers(interpolate, sampling, true), type(vtype), name);
        return name;
    };
    std::string args;
    for (std::size_t i = 0; i < f.params.size(); ++i) {
        const VarDecl& p = f.params[i].var;
        std::string value;
        if (ty(p.type).kind == Type::Kind::Struct) {
            std::string members;
            bool first = true;
            // A GLSL struct constructor wants one argument for each member, in order. Slots with a
            // negative field index match no WGSL field but still take up a position, so they are
            // filled with 0u.
            for (const Slot& s : struct_slots(p.type)) {
                members += first ? "" : ", ";
                first = false;
                if (s.field < 0) {
                    members += "0u";
                    continue;
                }
                const StructField& fl = ty(p.type).fields[static_cast<std::size_t>(s.field)];
                members += fl.builtin.empty() ? location_in(fl.location, fl.type, fl.interpolate, fl.sampling) : builtin_in(fl.builtin);
            }
            value = fmt::format("{}({})", base_type(p.type), members);
        } else {
            value = p.io.builtin.empty() ? location_in(p.io.location, p.type, p.io.interpolate, p.io.sampling) : builtin_in(p.io.builtin);
        }
        args += (i ? ", " : "") + value;
    }
    const std::string call = fmt::format("{}({})", fn_ident(f.name), args);
    if (f.type == t_.void_type()) {
        body += fmt::format("    {};\n", call);
    } else {
        // The entry function is called once and its result kept, so that a struct can be split
        // into separate outputs without running the function again.
        body += fmt::format("    {} result = {};\n", type(f.type), call);
        auto output = [&](const std::string& value, TypeId vtype, int loc, const std::string& b, const std::string& interpolate,
                          const std::string& sampling, bool invariant) {
            if (b == "position") {
                // The redeclaration has to stand at global scope, so it goes into `head` and not
                // into the body.
                if (invariant) head += "invariant gl_Position;\n";
                body += fmt::format("    gl_Position = {};\n", value);
                // Must follow the assignment, since it negates what was just written: a y of 0.5
                // ends up as -0.5.
                if (opt_.flip_vertex_y) body += "    gl_Position.y = -gl_Position.y;\n";
            } else if (b == "frag_depth") {
                body += fmt::format("    gl_FragDepth = {};\n", value);
            } else if (b == "sample_mask") {
                body += fmt::format("    gl_SampleMask[0] = int({});\n", value);
            } else if (!b.empty()) {
                fail(f.span, fmt::format("built-in output `{}` cannot be translated", b));
            } else {
                head += fmt::format("layout(location = {}) {}out {} out_{};\n", loc, qualifiers(interpolate, sampling, false), type(vtype), loc);
                body += fmt::format("    out_{} = {};\n", loc, value);
            }
        };
        // A struct result yields one output per field, each with that field's own attributes; a
        // plain value takes them from the function's return_io.
        if (ty(f.type).kind == Type::Kind::Struct) {
            for (const StructField& fl : ty(f.type).fields)
                output("result." + ident(fl.name), fl.type, fl.location, fl.builtin, fl.interpolate, fl.sampling, fl.invariant);
        } else {
            const IoAttrs& io = f.return_io;
            output("result", f.type, io.location, io.builtin, io.interpolate, io.sampling, io.invariant);
        }
    }
    // The prologue comes first so that private globals waiting for their zero value have it before
    // the entry function runs.
    head += "void main() {\n" + main_prologue_ + body + "}\n";
}

// Appends to `head` in the order GLSL needs: layout and helpers, structs, override constants,
// globals, prototypes, bodies, main(). It also fills members such as reachable_ and main_prologue_
// as it goes, so a Writer serves for a single run.
std::string Writer::run() {
    // Everything the entry point reaches.
    std::vector<const GlobalDecl*> todo{&entry_};
    while (!todo.empty()) {
        const GlobalDecl* f = todo.back();
        todo.pop_back();
        // A failed insert means the function was already visited, so a helper shared by several
        // callers is expanded once and the loop ends.
        if (!reachable_.insert(f).second) continue;
        for (const GlobalDecl* c : f->callees) todo.push_back(c);
    }
    // Only globals used by reachable functions are declared. WGSL lets resources of different
    // entry points share a group and binding, and declaring them all would bring such pairs
    // together in one shader.
    std::set<const GlobalDecl*> used;
    for (const GlobalDecl* f : reachable_) used.insert(f->globals_used.begin(), f->globals_used.end());

    std::string head = "#version 450\n#extension GL_EXT_samplerless_texture_functions : require\n";
    if (entry_.stage == Stage::Compute)
        head += fmt::format("layout(local_size_x = {}, local_size_y = {}, local_size_z = {}) in;\n", entry_.workgroup_size[0],
                            entry_.workgroup_size[1], entry_.workgroup_size[2]);
    head += prelude();

    // Structs in dependency order.
    std::set<TypeId> emitted;
    // Recursing into the fields before appending puts inner structs first: for a Scene holding an
    // array of Light, the array is unwrapped to its element and Light is written before Scene.
    // Marking the id as emitted up front keeps a struct reached by several routes from being
    // written twice.
    std::function<void(TypeId)> emit_struct = [&](TypeId id) {
        const Type& t = ty(id);
        if (t.kind == Type::Kind::Array || t.kind == Type::Kind::RuntimeArray || t.kind == Type::Kind::Pointer) {
            emit_struct(t.elem);
            return;
        }
        if (t.kind != Type::Kind::Struct || emitted.count(id)) return;
        emitted.insert(id);
        for (const StructField& f : t.fields) emit_struct(f.type);
        if (t_.has_runtime_array(id)) return;  // only ever the body of a storage block
        head += fmt::format("struct {} {{\n{}}};\n", base_type(id), struct_members(id));
    };
    for (const auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Struct) emit_struct(d->type);
    }
    // Picks up structs in the type table whose names start with `__`, in case the walk over the
    // declarations did not reach them. Those it did reach are skipped through `emitted`.
    for (TypeId id = 0; static_cast<std::size_t>(id) < t_.size(); ++id) {
        if (ty(id).kind == Type::Kind::Struct && ty(id).name.compare(0, 2, "__") == 0) emit_struct(id);
    }
    // Remembers where helper functions belong: after the structs they may name and before the code
    // that may call them. Which helpers are needed is known only once the bodies are written, so
    // they are inserted here at the end. Until then `head` may only be appended to, or this offset
    // would point to the wrong place.
    const std::size_t helpers_at = head.size();
    for (const auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Override) {
            // A specialization constant starts from a literal: a default
            // worked out from other overrides is written as its value.
            const VarDecl& v = *d->var;
            // An override without a default still gets a zero literal, because GLSL requires an
            // initializer on a specialization constant.
            std::string value = zero(v.type);
            if (d->override_default) {
                const double x = *d->override_default;
                // The default is stored as a double whatever the override's type, so the literal
                // has to be spelled to match: 3.0 becomes `3u` for u32, `3` for i32, `3.0` for a
                // float and `true` for a bool.
                switch (t_.scalar_of(v.type)) {
                case Scalar::Bool: value = x != 0.0 ? "true" : "false"; break;
                case Scalar::U32: value = fmt::format("{}u", static_cast<std::uint32_t>(x)); break;
                case Scalar::I32: value = fmt::format("{}", static_cast<std::int32_t>(x)); break;
                default: value = float_text(x); break;
                }
            }
            head += fmt::format("layout(constant_id = {}) const {} {} = {};\n", d->override_id, type(v.type), ident(d->name), value);
        }
    }
    for (const auto& d : m_.decls) {
        if (d->kind != GlobalDecl::Kind::Var || !used.count(d.get())) continue;
        const VarDecl& v = *d->var;
        const std::string name = ident(d->name);
        switch (v.space) {
        // The value is wrapped in a block as its single member `v`, with the variable's name as
        // the instance name. A uniform called `cam` is declared as block `B_cam` with instance
        // `w_cam`, and its value is reached as `w_cam.v`.
        case AddressSpace::Uniform:
            head += fmt::format("layout(set = {}, binding = {}, std140) uniform B_{} {{ {} v{}; }} {};\n", d->group, d->binding, ascii(d->name),
                                base_type(v.type), dims(v.type), name);
            break;
        case AddressSpace::Storage: {
            const char* ro = v.access == Access::Read ? "readonly " : "";
            // GLSL allows a runtime-sized array only as the last member of the block itself, not
            // inside a nested struct. Such a struct therefore has its members written directly
            // into the block, with no `v` in between; emit_struct leaves its declaration out for
            // the same reason.
            if (runtime_struct(t_, v.type)) {
                head += fmt::format("layout(set = {}, binding = {}, std430) {}buffer B_{} {{\n{}}} {};\n", d->group, d->binding, ro, ascii(d->name),
                                    struct_members(v.type), name);
            } else {
                head += fmt::format("layout(set = {}, binding = {}, std430) {}buffer B_{} {{ {} v{}; }} {};\n", d->group, d->binding, ro,
                                    ascii(d->name), base_type(v.type), dims(v.type), name);
            }
            break;
        }
        case AddressSpace::Handle: {
            const Type& t = ty(v.type);
            if (t.kind == Type::Kind::StorageTexture) {
                // Read-write access gets no qualifier, since a GLSL image without one can be both
                // loaded and stored.
                const char* access = t.access == Access::Write ? "writeonly " : t.access == Access::Read ? "readonly " : "";
                head += fmt::format("layout(set = {}, binding = {}, {}) uniform {}{} {};\n", d->group, d->binding, image_format(t.format),
                                    access, base_type(v.type), name);
            } else {
                head += fmt::format("layout(set = {}, binding = {}) uniform {} {};\n", d->group, d->binding, base_type(v.type), name);
            }
            break;
        }
        case AddressSpace::Private: {
            // A global's initializer must be constant: a call to a zeroing
            // helper waits for main().
            const std::string z = v.init ? std::string() : zero(v.type);
            // With an initializer z is empty, so this branch is taken only for zero values that
            // need a helper call. The variable is then declared without a value, and its
            // assignment is queued in main_prologue_, which entry_main places at the top of
            // main().
            if (z.find("wgsl_zero_") != std::string::npos) {
                head += fmt::format("{} {}{};\n", base_type(v.type), name, dims(v.type));
                main_prologue_ += fmt::format("    {} = {};\n", name, z);
            } else {
                head += fmt::format("{} {}{} = {};\n", base_type(v.type), name, dims(v.type), v.init ? expr(*v.init) : z);
            }
            break;
        }
        case AddressSpace::Workgroup:
            head += fmt::format("shared {} {}{};\n", base_type(v.type), name, dims(v.type));
            break;
        case AddressSpace::Function:
            break;
        }
    }
    // Prototypes first: WGSL functions may call ones declared later.
    for (const auto& d : m_.decls) {
        if (d->kind == GlobalDecl::Kind::Function && reachable_.count(d.get())) head += signature(*d) + ";\n";
    }
    for (const auto& d : m_.decls) {
        if (d->kind != GlobalDecl::Kind::Function || !reachable_.count(d.get())) continue;
        // The statement writer gathers its text in out_, so the buffer is emptied for each
        // function; otherwise a body would repeat those before it. Indentation starts at 1 because
        // the braces are added here.
        out_.clear();
        indent_ = 1;
        block(d->body);
        head += signature(*d) + " {\n" + out_ + "}\n";
    }
    std::string helpers = zero_helpers_;
    for (TypeId t : uniform_loads_) helpers += fmt::format("{} wgsl_uniform_load({} v) {{ barrier(); return v; }}\n", type(t), type(t));
    head.insert(helpers_at, helpers);
    // Comes last because it consumes main_prologue_, which the loop over globals fills, and calls
    // a function whose prototype must already be in `head`.
    entry_main(head);
    return head;
}

}  // namespace glsl_detail

using glsl_detail::Failure;
using glsl_detail::Writer;

// Returns the shader text or an Error of kind Translation. Only Failure is caught, so other
// exceptions, such as running out of memory, pass on to the caller.
tl::expected<std::string, Error> to_glsl(const Module& m, std::string_view entry_point, const GlslOptions& options) {
    const GlobalDecl* entry = nullptr;
    for (const auto& d : m.decls) {
        // A function without a stage does not count as an entry point, even when its name matches,
        // and ends in the same error as an unknown name.
        if (d->kind == GlobalDecl::Kind::Function && d->name == entry_point && d->stage != Stage::None) entry = d.get();
    }
    if (!entry) {
        Error e;
        e.kind = ErrorKind::Translation;
        e.message = fmt::format("no entry point `{}`", entry_point);
        return tl::unexpected(e);
    }
    try {
        Writer w(m, *entry, options);
        return w.run();
    } catch (const Failure& f) {
        return tl::unexpected(f.error);
    }
}

}  // namespace wgsl
