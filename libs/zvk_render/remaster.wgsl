// The remastered look's material interface. The stock material shader and
// every pack material shader are compiled after this text and supply
// `fs_main`; what is declared here is theirs to use.

struct Frame {
    view_proj: mat4x4<f32>,
    eye: vec4<f32>,
    sun_dir: vec4<f32>,      // towards the sun
    sun_colour: vec4<f32>,
    sky: vec4<f32>,          // ambient from above
    ground: vec4<f32>,       // ambient from below
    fill_dir: vec4<f32>,     // towards the fill light, or zero
    fill_colour: vec4<f32>,
    // x baked light's gain, y sun on baked surfaces, z 1 when textures hold
    // stored (display-encoded) values, w the sky's gain
    baked: vec4<f32>,
    cascades: array<mat4x4<f32>, 3>,
    splits: vec4<f32>,       // xyz each cascade's far end in view depth, w shadow strength
    texels: vec4<f32>,       // xyz each cascade's texel in world units, w lightmap strength
    probe_lo: vec4<f32>,     // xyz the first probe, w the probes' gain (0: no probes)
    probe_step: vec4<f32>,
    probe_count: vec4<f32>,
    time: vec4<f32>,         // x seconds
};

struct Material {
    // x 1 with a texture; y alpha test (0 none, 1 below one half, 2 below
    // the reference z out of 255); w the flag bits below
    flags: vec4<u32>,
    uv_u: vec4<f32>,  // u' = dot(uv_u.xyz, (u, v, 1))
    uv_v: vec4<f32>,
};

@group(0) @binding(0) var<uniform> frame: Frame;
// The game's row-major matrices read column-major: m * v is the game's v * M.
@group(1) @binding(0) var<storage, read> bones: array<mat4x4<f32>>;
@group(2) @binding(0) var tex: texture_2d<f32>;
@group(2) @binding(1) var samp: sampler;
@group(2) @binding(2) var<uniform> material: Material;
@group(3) @binding(0) var shadow_map: texture_depth_2d_array;
@group(3) @binding(1) var shadow_samp: sampler_comparison;
// Four texels per probe row: the spherical-harmonic coefficients.
@group(3) @binding(2) var probes: texture_2d<f32>;

const LIT: u32 = 1u;
const SKY: u32 = 2u;
const LIGHTMAP: u32 = 4u;
const AS_ORIGINAL: u32 = 8u;
const SHADOW_SIZE: f32 = 2048.0;

struct VsIn {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
    @location(3) color: vec4<f32>,
    @location(4) bone: u32,
};

struct VsOut {
    // Invariant: a lightmap lands exactly on its base mesh's depth.
    @invariant @builtin(position) clip: vec4<f32>,
    @location(0) normal: vec3<f32>,
    @location(1) uv: vec2<f32>,
    @location(2) color: vec4<f32>,
    @location(3) world: vec3<f32>,
    @location(4) depth: f32,  // view depth, the clip w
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

// Stored (display-encoded) values to linear light and back.
fn decode(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(2.2));
}

fn encode(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / 2.2));
}

// The share of the sun's light that reaches a surface at `world` with unit
// normal `n` and view depth `depth`: 1 fully lit, 1 - shadow strength in
// the shade.
fn sunlight(world: vec3<f32>, n: vec3<f32>, depth: f32) -> f32 {
    if (depth > frame.splits.z) {
        return 1.0;
    }
    var i = 0;
    if (depth > frame.splits.x) {
        i = 1;
    }
    if (depth > frame.splits.y) {
        i = 2;
    }
    // Pushed off the surface by one and a half texels so that it does not
    // shadow itself.
    let p = frame.cascades[i] * vec4<f32>(world + n * frame.texels[i] * 1.5, 1.0);
    let uv = vec2<f32>(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || p.z > 1.0) {
        return 1.0;
    }
    var lit = 0.0;
    for (var a = -1; a <= 1; a++) {
        for (var b = -1; b <= 1; b++) {
            let at = uv + vec2<f32>(f32(a), f32(b)) / SHADOW_SIZE;
            lit += textureSampleCompareLevel(shadow_map, shadow_samp, at, i, p.z);
        }
    }
    lit = lit / 9.0;
    var fade = 1.0;
    if (i == 2) {
        // The last cascade fades out over its last tenth.
        fade = clamp((frame.splits.z - depth) / (frame.splits.z * 0.1), 0.0, 1.0);
    }
    return mix(1.0, lit, frame.splits.w * fade);
}

struct FsOut {
    @location(0) colour: vec4<f32>,
    @location(1) share: f32,  // the indirect share of the light
};

fn shaded(colour: vec3<f32>, alpha: f32, indirect: vec3<f32>, all: vec3<f32>) -> FsOut {
    var out: FsOut;
    out.colour = vec4<f32>(colour, alpha);
    // Luminance weights, inlined: the interface offers pack shaders no
    // helper names beyond its own list.
    let weights = vec3<f32>(0.2126, 0.7152, 0.0722);
    out.share = dot(indirect, weights) / max(dot(all, weights), 0.0001);
    return out;
}

// The light of the eight probes around `world`, for unit normal `n`.
fn probe_light(world: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
    let count = frame.probe_count.xyz;
    // A box flat along an axis has one probe there.
    let flat = frame.probe_step.xyz == vec3<f32>(0.0);
    let g = select(clamp((world - frame.probe_lo.xyz) / frame.probe_step.xyz, vec3<f32>(0.0), count - 1.0),
                   vec3<f32>(0.0), flat);
    let base = min(floor(g), max(count - 2.0, vec3<f32>(0.0)));
    let f = g - base;
    var sum0 = vec3<f32>(0.0);
    var sum1 = vec3<f32>(0.0);
    var sum2 = vec3<f32>(0.0);
    var sum3 = vec3<f32>(0.0);
    for (var k = 0u; k < 8u; k++) {
        let o = vec3<f32>(f32(k & 1u), f32((k >> 1u) & 1u), f32((k >> 2u) & 1u));
        let at = min(base + o, count - 1.0);
        let w3 = select(1.0 - f, f, o > vec3<f32>(0.5));
        let weight = w3.x * w3.y * w3.z;
        let row = i32(at.x + count.x * (at.y + count.y * at.z));
        sum0 += weight * textureLoad(probes, vec2<i32>(0, row), 0).rgb;
        sum1 += weight * textureLoad(probes, vec2<i32>(1, row), 0).rgb;
        sum2 += weight * textureLoad(probes, vec2<i32>(2, row), 0).rgb;
        sum3 += weight * textureLoad(probes, vec2<i32>(3, row), 0).rgb;
    }
    // Irradiance over pi from bands 0 and 1.
    let e = sum0 * 0.282095 + (2.0 / 3.0) * 0.488603 * (sum1 * n.y + sum2 * n.z + sum3 * n.x);
    return max(e, vec3<f32>(0.0)) * frame.probe_lo.w;
}

// The material's texel at a vertex texture coordinate; white without a
// texture.
fn material_texel(uv: vec2<f32>) -> vec4<f32> {
    let st = vec3<f32>(uv, 1.0);
    let at = vec2<f32>(dot(material.uv_u.xyz, st), dot(material.uv_v.xyz, st));
    // Sampled in every case, so the sample stays in uniform control flow.
    let texel = textureSample(tex, samp, at);
    return select(vec4<f32>(1.0), texel, material.flags.x == 1u);
}

// Whether the material's alpha test drops a fragment of this alpha.
fn alpha_cut(alpha: f32) -> bool {
    let test = material.flags.y;
    return (test == 1u && alpha < 0.5) || (test == 2u && round(alpha * 255.0) < f32(material.flags.z));
}

// The stock shading of a fragment with the material's texel.
fn shade(v: VsOut, front: bool, texel: vec4<f32>) -> FsOut {
    let bits = material.flags.w;
    let alpha = texel.a * v.color.a;
    // A texture sampled through an sRGB view arrives decoded.
    var stored = texel.rgb;
    if (frame.baked.z != 1.0) {
        stored = encode(texel.rgb);
    }
    if ((bits & LIGHTMAP) != 0u) {
        // The lightmap blend multiplies what is there by twice this.
        let factor = mix(vec3<f32>(1.0), decode(2.0 * stored * v.color.rgb), frame.texels.w);
        var out: FsOut;
        out.colour = vec4<f32>(0.5 * factor, 1.0);
        out.share = 0.0;
        return out;
    }
    let albedo = decode(stored);
    if ((bits & SKY) != 0u) {
        return shaded(albedo * decode(v.color.rgb) * frame.baked.w, alpha, vec3<f32>(0.0), vec3<f32>(1.0));
    }
    if ((bits & AS_ORIGINAL) != 0u) {
        return shaded(albedo * decode(v.color.rgb), alpha, vec3<f32>(0.0), vec3<f32>(1.0));
    }
    var n = v.normal;
    let len = length(n);
    if (len > 0.0) {
        n = n / len;
    }
    if (!front) {
        n = -n;
    }
    let facing = max(dot(n, frame.sun_dir.xyz), 0.0);
    var shadow = 1.0;
    if (facing > 0.0) {
        shadow = sunlight(v.world, n, v.depth);
    }
    let direct = frame.sun_colour.rgb * facing * shadow;
    var indirect: vec3<f32>;
    var sunlit: vec3<f32>;
    if ((bits & LIT) != 0u) {
        var ambient = mix(frame.ground.rgb, frame.sky.rgb, n.y * 0.5 + 0.5);
        if (frame.probe_lo.w > 0.0) {
            ambient = probe_light(v.world, n);
        }
        let fill = max(dot(n, frame.fill_dir.xyz), 0.0) * frame.fill_colour.rgb;
        let tint = decode(v.color.rgb);
        indirect = (ambient + fill) * tint;
        sunlit = direct * tint;
    } else {
        // The stadium: its vertex colours are its baked light.
        indirect = decode(v.color.rgb) * frame.baked.x;
        sunlit = direct * frame.baked.y;
    }
    let light = indirect + sunlit;
    return shaded(albedo * light, alpha, indirect, light);
}
