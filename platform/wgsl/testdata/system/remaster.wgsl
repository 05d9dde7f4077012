// The engine's interface for material shaders of the remastered look. A pack
// material shader is compiled after this text and supplies `fs_main`.

struct Frame {
    view_proj: mat4x4<f32>,
    eye: vec4<f32>,
    sun_dir: vec4<f32>,
    sun_colour: vec4<f32>,
    sky: vec4<f32>,
    ground: vec4<f32>,
    fill_dir: vec4<f32>,
    fill_colour: vec4<f32>,
    baked: vec4<f32>,  // x baked gain, y sun on baked, z textures hold stored values, w sky gain
    cascades: array<mat4x4<f32>, 3>,
    splits: vec4<f32>,  // xyz cascade far ends, w shadow strength
    texels: vec4<f32>,  // xyz cascade texel sizes, w lightmap strength
    probe_lo: vec4<f32>,  // w probe gain, 0 = no probes
    probe_step: vec4<f32>,
    probe_count: vec4<f32>,
    time: vec4<f32>,
};

struct Material {
    flags: vec4<u32>,
    uv_u: vec4<f32>,
    uv_v: vec4<f32>,
};

@group(0) @binding(0) var<uniform> frame: Frame;
@group(1) @binding(0) var<storage, read> bones: array<mat4x4<f32>>;
@group(2) @binding(0) var tex: texture_2d<f32>;
@group(2) @binding(1) var samp: sampler;
@group(2) @binding(2) var<uniform> material: Material;
@group(3) @binding(0) var shadow_map: texture_depth_2d_array;
@group(3) @binding(1) var shadow_samp: sampler_comparison;
@group(3) @binding(2) var probes: texture_2d<f32>;

const LIT: u32 = 1u;
const SKY: u32 = 2u;
const LIGHTMAP: u32 = 4u;
const AS_ORIGINAL: u32 = 8u;
const SHADOW_SIZE = 2048.0;

struct VsIn {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
    @location(3) color: vec4<f32>,
    @location(4) bone: u32,
};

struct VsOut {
    @invariant @builtin(position) clip: vec4<f32>,
    @location(0) normal: vec3<f32>,
    @location(1) uv: vec2<f32>,
    @location(2) color: vec4<f32>,
    @location(3) world: vec3<f32>,
    @location(4) depth: f32,
};

struct FsOut {
    @location(0) colour: vec4<f32>,
    @location(1) share: f32,
};

@vertex
fn vs_main(v: VsIn) -> VsOut {
    let m = bones[v.bone];
    let world = m * vec4<f32>(v.position, 1.0);
    var out: VsOut;
    out.clip = frame.view_proj * world;
    out.normal = (m * vec4<f32>(v.normal, 0.0)).xyz;
    out.uv = v.uv;
    out.color = v.color;
    out.world = world.xyz;
    out.depth = out.clip.w;
    return out;
}

fn decode(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(2.2));
}

fn encode(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / 2.2));
}

fn lum(c: vec3<f32>) -> f32 {
    return dot(c, vec3<f32>(0.2126, 0.7152, 0.0722));
}

// The sun's share reaching a surface, from the cascaded shadow maps.
fn sunlight(world: vec3<f32>, n: vec3<f32>, depth: f32) -> f32 {
    var i = 0u;
    if depth > frame.splits.x { i = 1u; }
    if depth > frame.splits.y { i = 2u; }
    if depth > frame.splits.z { return 1.0; }
    let p = frame.cascades[i] * vec4<f32>(world + n * frame.texels[i] * 1.5, 1.0);
    let uv = vec2<f32>(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
    if any(uv < vec2<f32>(0.0)) || any(uv > vec2<f32>(1.0)) || p.z > 1.0 {
        return 1.0;
    }
    var lit = 0.0;
    for (var a = -1; a <= 1; a++) {
        for (var b = -1; b <= 1; b++) {
            let o = vec2<f32>(f32(a), f32(b)) / SHADOW_SIZE;
            lit += textureSampleCompareLevel(shadow_map, shadow_samp, uv + o, i32(i), p.z);
        }
    }
    lit = lit / 9.0;
    var fade = 1.0;
    if i == 2u {
        fade = clamp((frame.splits.z - depth) / (frame.splits.z * 0.1), 0.0, 1.0);
    }
    return mix(1.0, lit, frame.splits.w * fade);
}

fn shaded(colour: vec3<f32>, alpha: f32, indirect: vec3<f32>, all: vec3<f32>) -> FsOut {
    var o: FsOut;
    o.colour = vec4<f32>(colour, alpha);
    o.share = lum(indirect) / max(lum(all), 0.0001);
    return o;
}

// Ambient light from the eight probes around a point (bands 0 and 1).
fn probe_light(w: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
    let count = frame.probe_count.xyz;
    let g = clamp((w - frame.probe_lo.xyz) / frame.probe_step.xyz, vec3<f32>(0.0), count - 1.0);
    let base = min(floor(g), max(count - 2.0, vec3<f32>(0.0)));
    let f = g - base;
    var sums = array<vec3<f32>, 4>();
    for (var k = 0u; k < 8u; k++) {
        let o = vec3<f32>(f32(k & 1u), f32((k >> 1u) & 1u), f32((k >> 2u) & 1u));
        let at = min(base + o, count - 1.0);
        let wt = mix(1.0 - f, f, o);
        let weight = wt.x * wt.y * wt.z;
        let index = i32(at.x + count.x * (at.y + count.y * at.z));
        for (var c = 0; c < 4; c++) {
            sums[c] += weight * textureLoad(probes, vec2<i32>(c, index), 0).rgb;
        }
    }
    let e = sums[0] * 0.282095 + (2.0 / 3.0) * 0.488603 * (sums[1] * n.y + sums[2] * n.z + sums[3] * n.x);
    return max(e, vec3<f32>(0.0)) * frame.probe_lo.w;
}

fn material_texel(uv: vec2<f32>) -> vec4<f32> {
    if material.flags.x != 1u {
        return vec4<f32>(1.0);
    }
    let st = vec3<f32>(uv, 1.0);
    return textureSample(tex, samp, vec2<f32>(dot(material.uv_u.xyz, st), dot(material.uv_v.xyz, st)));
}

fn alpha_cut(alpha: f32) -> bool {
    if material.flags.y == 1u {
        return alpha < 0.5;
    }
    if material.flags.y == 2u {
        return round(alpha * 255.0) < f32(material.flags.z);
    }
    return false;
}

fn shade(in: VsOut, front: bool, texel: vec4<f32>) -> FsOut {
    let alpha = texel.a * in.color.a;
    var stored = texel.rgb;
    if frame.baked.z != 1.0 {
        stored = encode(texel.rgb);  // sampled through an sRGB view, which decoded it
    }
    let bits = material.flags.w;
    if (bits & LIGHTMAP) != 0u {
        let factor = mix(vec3<f32>(1.0), decode(2.0 * stored * in.color.rgb), frame.texels.w);
        return shaded(0.5 * factor, 1.0, vec3<f32>(0.0), vec3<f32>(1.0));
    }
    let albedo = decode(stored);
    if (bits & SKY) != 0u {
        return shaded(albedo * decode(in.color.rgb) * frame.baked.w, alpha, vec3<f32>(0.0), vec3<f32>(1.0));
    }
    if (bits & AS_ORIGINAL) != 0u {
        return shaded(albedo * decode(in.color.rgb), alpha, vec3<f32>(0.0), vec3<f32>(1.0));
    }
    var n = in.normal;
    if length(n) > 0.0 {
        n = normalize(n);
    }
    if !front {
        n = -n;
    }
    let facing = max(dot(n, frame.sun_dir.xyz), 0.0);
    var shadow = 1.0;
    if facing > 0.0 {
        shadow = sunlight(in.world, n, in.depth);
    }
    let direct = frame.sun_colour.xyz * facing * shadow;
    var indirect: vec3<f32>;
    var sunlit: vec3<f32>;
    if (bits & LIT) != 0u {
        var ambient = mix(frame.ground.xyz, frame.sky.xyz, n.y * 0.5 + 0.5);
        if frame.probe_lo.w > 0.0 {
            ambient = probe_light(in.world, n);
        }
        let fill = max(dot(n, frame.fill_dir.xyz), 0.0) * frame.fill_colour.xyz;
        let tint = decode(in.color.rgb);
        indirect = (ambient + fill) * tint;
        sunlit = direct * tint;
    } else {
        indirect = decode(in.color.rgb) * frame.baked.x;
        sunlit = direct * frame.baked.y;
    }
    let light = indirect + sunlit;
    return shaded(albedo * light, alpha, indirect, light);
}
