// Built-in functions and texture operations in GLSL.
#include "wgsl/glsl_writer.hpp"

namespace wgsl::glsl_detail {

// Names are tried from the most special to the plainest, and a name that matches nothing is
// printed unchanged on the last line. So a function whose GLSL namesake is missing or means
// something else has to be caught before that line. textureBarrier must also come before the test
// for the "texture" prefix, or it would go to texture_call() and be read as a call with a texture
// argument.
std::string Writer::builtin(const Expr& e) {
    const std::string& n = e.name;
    auto a = [&](std::size_t i) { return expr(*e.args[i]); };
    auto all_args = [&] {
        std::string s;
        for (std::size_t i = 0; i < e.args.size(); ++i) s += (i ? ", " : "") + a(i);
        return s;
    };
    static const std::map<std::string, const char*, std::less<>> renamed = {
        {"inverseSqrt", "inversesqrt"}, {"round", "roundEven"}, {"faceForward", "faceforward"}, {"atan2", "atan"},
        {"dpdx", "dFdx"}, {"dpdxCoarse", "dFdxCoarse"}, {"dpdxFine", "dFdxFine"}, {"dpdy", "dFdy"},
        {"dpdyCoarse", "dFdyCoarse"}, {"dpdyFine", "dFdyFine"}, {"fwidth", "fwidth"}, {"fwidthCoarse", "fwidthCoarse"},
        {"fwidthFine", "fwidthFine"}, {"reverseBits", "bitfieldReverse"}, {"pack4x8snorm", "packSnorm4x8"},
        {"pack4x8unorm", "packUnorm4x8"}, {"pack2x16snorm", "packSnorm2x16"}, {"pack2x16unorm", "packUnorm2x16"},
        {"pack2x16float", "packHalf2x16"}, {"unpack4x8snorm", "unpackSnorm4x8"}, {"unpack4x8unorm", "unpackUnorm4x8"},
        {"unpack2x16snorm", "unpackSnorm2x16"}, {"unpack2x16unorm", "unpackUnorm2x16"}, {"unpack2x16float", "unpackHalf2x16"}};
    if (auto it = renamed.find(n); it != renamed.end()) return fmt::format("{}({})", it->second, all_args());
    if (n == "textureBarrier") return "(memoryBarrierImage(), barrier())";
    if (n.compare(0, 7, "texture") == 0) return texture_call(e);
    if (n == "saturate") return fmt::format("clamp({}, 0.0, 1.0)", a(0));
    // GLSL's own clamp is undefined when the low bound is above the high one. Written out this way
    // the high bound wins: clamp(5, 8, 3) gives min(8, 3) = 3.
    if (n == "clamp") return fmt::format("min(max({}, {}), {})", a(0), a(1), a(2));
    // GLSL has these for boolean vectors only; a single bool is already its own answer.
    if (n == "all" || n == "any") return ty(e.args[0]->type).kind == Type::Kind::Vector ? fmt::format("{}({})", n, a(0)) : a(0);
    if (n == "select") {
        // WGSL's order is false value, true value, condition. mix with a boolean vector picks per
        // component and takes the same order, while the conditional operator below needs the two
        // values swapped.
        if (ty(e.args[2]->type).kind == Type::Kind::Vector) return fmt::format("mix({}, {}, {})", a(0), a(1), a(2));
        return fmt::format("({} ? {} : {})", a(2), a(1), a(0));
    }
    // GLSL has no abs of unsigned values, which WGSL leaves as they are.
    if (n == "abs" && t_.scalar_of(e.type) == Scalar::U32) return fmt::format("({})", a(0));
    // GLSL's dot takes floating-point vectors only, so integer vectors go to a helper.
    if (n == "dot" && t_.scalar_of(e.type) != Scalar::F32) return fmt::format("wgsl_dot({}, {})", a(0), a(1));
    if (n == "countLeadingZeros" || n == "countTrailingZeros") {
        // Through uint: findMSB of a negative int looks for the first 0.
        const Type& t = ty(e.type);
        const std::string u = t.kind == Type::Kind::Vector ? fmt::format("uvec{}", t.n) : "uint";
        // findMSB gives -1 for zero, so zero counts 31 - (-1) = 32 leading zeros, and 1 counts 31
        // - 0 = 31.
        if (n == "countLeadingZeros") return fmt::format("{}(31 - findMSB({}({})))", type(e.type), u, a(0));
        // findLSB gives -1 for zero, which becomes the largest uint and is cut to 32 by the min.
        return fmt::format("{}(min({}(findLSB({})), {}(32u)))", type(e.type), u, a(0), u);
    }
    static const std::set<std::string, std::less<>> byte_packing = {"pack4xI8", "pack4xU8", "pack4xI8Clamp", "pack4xU8Clamp",
                                                                    "unpack4xI8", "unpack4xU8", "dot4I8Packed", "dot4U8Packed"};
    if (byte_packing.count(n)) return fmt::format("wgsl_{}({})", n, all_args());
    if (n == "modf" || n == "frexp") {
        const Type& r = ty(e.type);
        const TypeId arg = e.args[0]->type;
        // GLSL returns the second result through an out parameter, WGSL returns both in a struct.
        // The helper bridges the two: field 0 takes the return value and field 1 the out
        // parameter. The set lets one helper through per result type, since a second definition
        // with the same parameters would not compile.
        if (split_helpers_.insert(e.type).second)
            zero_helpers_ += fmt::format("{} wgsl_{}({} v) {{ {} r; r.{} = {}(v, r.{}); return r; }}\n", base_type(e.type), n, type(arg),
                                         base_type(e.type), ident(r.fields[0].name), n, ident(r.fields[1].name));
        return fmt::format("wgsl_{}({})", n, a(0));
    }
    if (n == "workgroupUniformLoad") {
        // The value is read after the first barrier and handed on after the second.
        uniform_loads_.insert(e.type);
        // The comma operator evaluates left to right, so the barrier runs before the read. The
        // recorded type tells which overloads of wgsl_uniform_load are needed.
        return fmt::format("wgsl_uniform_load((barrier(), {}))", a(0));
    }
    if (n == "countOneBits") return fmt::format("{}(bitCount({}))", type(e.type), a(0));
    // For signed values findMSB looks for the highest bit that differs from the sign, as WGSL
    // does. Its -1 for "none found" turns into 4294967295 when the result type is unsigned, which
    // is WGSL's answer too.
    if (n == "firstLeadingBit") return fmt::format("{}(findMSB({}))", type(e.type), a(0));
    if (n == "firstTrailingBit") return fmt::format("{}(findLSB({}))", type(e.type), a(0));
    if (n == "extractBits" || n == "insertBits") {
        const std::size_t k = n == "extractBits" ? 1 : 2;
        // GLSL leaves bit ranges that reach past bit 31 undefined, so the offset is cut to 32
        // first and the count to what remains. Offset 28 with count 8 becomes 28 and 4; offset 40
        // becomes 32 with count 0.
        const std::string o = fmt::format("min({}, 32u)", a(k));
        const std::string c = fmt::format("min({}, 32u - {})", a(k + 1), o);
        if (n == "extractBits") return fmt::format("bitfieldExtract({}, int({}), int({}))", a(0), o, c);
        return fmt::format("bitfieldInsert({}, {}, int({}), int({}))", a(0), a(1), o, c);
    }
    if (n == "quantizeToF16") return fmt::format("wgsl_quantize({})", a(0));
    // The argument is a pointer such as &buf.items, and expr() drops the &, so length() is applied
    // to the array itself. It returns an int, hence the conversion.
    if (n == "arrayLength") return fmt::format("uint({}.length())", a(0));
    if (n == "workgroupBarrier" || n == "storageBarrier") return "barrier()";
    return fmt::format("{}({})", n, all_args());
}

std::string Writer::texture_call(const Expr& e) {
    const std::string& n = e.name;
    std::size_t i = 0;
    // textureGather on a colour texture has the component as its first argument, which moves the
    // texture to index 1. On a depth texture there is no component and the texture comes first.
    if (n == "textureGather" && ty(e.args[0]->type).kind != Type::Kind::Texture && ty(e.args[0]->type).kind != Type::Kind::DepthTexture) i = 1;
    const Expr& tex = *e.args[i];
    const Type& T = ty(tex.type);
    const std::string t = expr(tex);
    const bool depth = T.kind == Type::Kind::DepthTexture;
    const bool arrayed = T.dim == TexDim::D2Array || T.dim == TexDim::CubeArray;
    const bool storage = T.kind == Type::Kind::StorageTexture;
    auto arg = [&](std::size_t k) { return expr(*e.args[k]); };
    const std::size_t after = i + 1;
    if (n == "textureDimensions") {
        const std::string lv = e.args.size() > after ? fmt::format("int({})", arg(after)) : "0";
        // Storage images and multisampled textures have no level argument in GLSL; for the others
        // level 0 is used when the call names none.
        std::string size = storage ? fmt::format("imageSize({})", t) : T.multisampled ? fmt::format("textureSize({})", t) : fmt::format("textureSize({}, {})", t, lv);
        if (T.dim == TexDim::D1) return fmt::format("uint({})", size);
        if (T.dim == TexDim::D3) return fmt::format("uvec3({})", size);
        // The size of an arrayed texture carries the layer count in z, which WGSL reports through
        // textureNumLayers instead.
        if (arrayed) size += ".xy";
        return fmt::format("uvec2({})", size);
    }
    if (n == "textureNumLayers") return storage ? fmt::format("uint(imageSize({}).z)", t) : fmt::format("uint(textureSize({}, 0).z)", t);
    if (n == "textureNumLevels") return fmt::format("uint(textureQueryLevels({}))", t);
    if (n == "textureNumSamples") return fmt::format("uint(textureSamples({}))", t);
    const std::uint32_t dims_n = T.dim == TexDim::D1 ? 1 : (T.dim == TexDim::D3) ? 3 : 2;
    const std::string ivec = dims_n == 1 ? "int" : fmt::format("ivec{}", dims_n + (arrayed ? 1 : 0));
    if (n == "textureLoad" || n == "textureStore") {
        std::string c = fmt::format("{}({})", dims_n == 1 ? "int" : fmt::format("ivec{}", dims_n), arg(after));
        std::size_t k = after + 1;
        // The layer becomes the last coordinate component, so the clamps below hold it in range
        // together with the position.
        if (arrayed) c = fmt::format("{}({}, int({}))", ivec, c, arg(k++));
        if (storage) {
            const std::string size = fmt::format("imageSize({})", t);
            const std::string clamped = fmt::format("clamp({}, {}(0), {} - 1)", c, ivec, size);
            if (n == "textureStore") return fmt::format("imageStore({}, {}, {})", t, clamped, arg(k));
            return fmt::format("imageLoad({}, {})", t, clamped);
        }
        std::string result;
        if (T.multisampled) {
            result = fmt::format("texelFetch({}, clamp({}, {}(0), textureSize({}) - 1), int({}))", t, c, ivec, t, arg(k));
        } else {
            // The level is clamped first because the coordinates are then clamped to the size of
            // that very level. Level 9 of a texture with 4 levels reads level 3, within level 3's
            // size.
            const std::string lv = fmt::format("clamp(int({}), 0, textureQueryLevels({}) - 1)", arg(k), t);
            result = fmt::format("texelFetch({}, clamp({}, {}(0), textureSize({}, {}) - 1), {})", t, c, ivec, t, lv, lv);
        }
        // texelFetch returns four components even for depth, where WGSL expects a single f32.
        return depth ? result + ".x" : result;
    }
    // Sampling: a combined sampler from the texture and the sampler.
    const std::string sampler = arg(after);
    const bool compare = n == "textureSampleCompare" || n == "textureSampleCompareLevel" || n == "textureGatherCompare";
    // The sampler type has to agree with the texture's scalar type and shape, and with whether the
    // call compares: a u32 2D texture gives usampler2D, a compared depth texture sampler2DShadow.
    const std::string kind = fmt::format("{}sampler{}{}", T.kind == Type::Kind::Texture ? vec_prefix(T.scalar) : "", dim_suffix(T.dim), compare ? "Shadow" : "");
    const std::string combined = fmt::format("{}({}, {})", kind, t, sampler);
    std::size_t k = after + 1;
    std::string coords = arg(k++);
    if (arrayed) {
        // GLSL takes the layer as the last component of the float coordinate vector, while WGSL
        // passes it as a separate integer.
        const std::string index = fmt::format("float({})", arg(k++));
        coords = fmt::format("vec{}({}, {})", T.dim == TexDim::CubeArray ? 4 : 3, coords, index);
    }
    const std::size_t coord_n = (T.dim == TexDim::D1 ? 1 : T.dim == TexDim::D2 ? 2 : 3) + (T.dim == TexDim::CubeArray ? 1 : 0) + (T.dim == TexDim::D2Array ? 0 : 0);
    (void)coord_n;
    auto has = [&](std::size_t idx) { return e.args.size() > idx; };
    const char* pick = depth ? ".x" : "";
    if (n == "textureSample") {
        if (has(k)) return fmt::format("textureOffset({}, {}, {}){}", combined, coords, arg(k), pick);
        return fmt::format("texture({}, {}){}", combined, coords, pick);
    }
    if (n == "textureSampleBias") {
        // WGSL puts the bias before the offset, GLSL after it, hence k + 1 ahead of k.
        if (has(k + 1)) return fmt::format("textureOffset({}, {}, {}, {})", combined, coords, arg(k + 1), arg(k));
        return fmt::format("texture({}, {}, {})", combined, coords, arg(k));
    }
    if (n == "textureSampleLevel") {
        // The level of a depth texture is an integer in WGSL, but textureLod wants a float.
        const std::string lv = depth ? fmt::format("float({})", arg(k)) : arg(k);
        if (has(k + 1)) return fmt::format("textureLodOffset({}, {}, {}, {}){}", combined, coords, lv, arg(k + 1), pick);
        return fmt::format("textureLod({}, {}, {}){}", combined, coords, lv, pick);
    }
    if (n == "textureSampleGrad") {
        if (has(k + 2)) return fmt::format("textureGradOffset({}, {}, {}, {}, {})", combined, coords, arg(k), arg(k + 1), arg(k + 2));
        return fmt::format("textureGrad({}, {}, {}, {})", combined, coords, arg(k), arg(k + 1));
    }
    if (n == "textureSampleBaseClampToEdge") {
        // Half a texel is kept free at each edge so that linear filtering does not reach across
        // it. For a width of 256, u stays between 0.5/256 and 1 - 0.5/256.
        const std::string half = fmt::format("(vec2(0.5) / vec2(textureSize({}, 0)))", t);
        return fmt::format("textureLod({}, clamp({}, {}, vec2(1.0) - {}), 0.0)", combined, coords, half, half);
    }
    if (n == "textureGather") {
        const std::string comp = i == 1 ? fmt::format("int({})", arg(0)) : "0";
        if (has(k)) return fmt::format("textureGatherOffset({}, {}, {}, {})", combined, coords, arg(k), comp);
        return fmt::format("textureGather({}, {}, {})", combined, coords, comp);
    }
    // Depth comparisons.
    const std::string ref = arg(k++);
    const bool offset = has(k);
    const std::string off = offset ? arg(k) : "";
    if (n == "textureGatherCompare") {
        if (offset) return fmt::format("textureGatherOffset({}, {}, {}, {})", combined, coords, ref, off);
        return fmt::format("textureGather({}, {}, {})", combined, coords, ref);
    }
    // The coordinates and the layer already fill a vec4, so the reference goes in as an argument
    // of its own. The other shapes carry it as the last component of the coordinate vector.
    if (T.dim == TexDim::CubeArray) return fmt::format("texture({}, {}, {})", combined, coords, ref);
    const std::string with_ref = fmt::format("vec{}({}, {})", T.dim == TexDim::D2 ? 3 : 4, coords, ref);
    if (n == "textureSampleCompare") {
        if (offset) return fmt::format("textureOffset({}, {}, {})", combined, with_ref, off);
        return fmt::format("texture({}, {})", combined, with_ref);
    }
    // textureSampleCompareLevel: level 0, by zero gradients (GLSL has no Lod form for every kind).
    const std::string zero_grad = T.dim == TexDim::Cube ? "vec3(0.0)" : "vec2(0.0)";
    if (offset) return fmt::format("textureGradOffset({}, {}, {}, {}, {})", combined, with_ref, zero_grad, zero_grad, off);
    return fmt::format("textureGrad({}, {}, {}, {})", combined, with_ref, zero_grad, zero_grad);
}

}  // namespace wgsl::glsl_detail
