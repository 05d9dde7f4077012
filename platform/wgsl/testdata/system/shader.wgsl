// The original look: a texture times the vertex colour; lit materials take an
// ambient light plus three directional lights, clamped to 1.

struct Frame {
    view_proj: mat4x4<f32>,
    ambient: vec4<f32>,
    dirs: array<vec4<f32>, 3>,    // sun, fill, kick: direction towards the light, w 0
    colours: array<vec4<f32>, 3>,
};

struct Material {
    flags: vec4<u32>,  // x has texture, y alpha test, z alpha reference, w bits (1 lit)
    uv_u: vec4<f32>,
    uv_v: vec4<f32>,
};

@group(0) @binding(0) var<uniform> frame: Frame;
@group(1) @binding(0) var<storage, read> bones: array<mat4x4<f32>>;
@group(2) @binding(0) var tex: texture_2d<f32>;
@group(2) @binding(1) var samp: sampler;
@group(2) @binding(2) var<uniform> material: Material;

struct VsIn {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
    @location(3) color: vec4<f32>,
    @location(4) bone: u32,
};

struct VsOut {
    // Invariant: a lightmap drawn over its base mesh lands at the same depth.
    @invariant @builtin(position) clip: vec4<f32>,
    @location(0) normal: vec3<f32>,
    @location(1) uv: vec2<f32>,
    @location(2) color: vec4<f32>,
};

@vertex
fn vs_main(v: VsIn) -> VsOut {
    // Game matrices are row-major with row vectors; read column-major, m * v is the game's v * M.
    let m = bones[v.bone];
    let world = m * vec4<f32>(v.position, 1.0);
    var out: VsOut;
    out.clip = frame.view_proj * world;
    out.normal = (m * vec4<f32>(v.normal, 0.0)).xyz;  // not normalised: made normals stay short
    out.uv = v.uv;
    out.color = v.color;
    return out;
}

@fragment
fn fs_main(in: VsOut) -> @location(0) vec4<f32> {
    var base = in.color;
    if material.flags.x == 1u {
        let st = vec3<f32>(in.uv, 1.0);
        base = base * textureSample(tex, samp, vec2<f32>(dot(material.uv_u.xyz, st), dot(material.uv_v.xyz, st)));
    }
    if material.flags.y == 1u && base.a < 0.5 {
        discard;
    }
    if material.flags.y == 2u && round(base.a * 255.0) < f32(material.flags.z) {
        discard;
    }
    var light = vec3<f32>(1.0, 1.0, 1.0);
    // Made normals are half as long: meshes without normals stay unlit, as the old game drew them.
    if (material.flags.w & 1u) != 0u && length(in.normal) > 0.75 {
        let n = in.normal / length(in.normal);
        light = frame.ambient.xyz;
        for (var i = 0; i < 3; i++) {
            let d = frame.dirs[i].xyz;
            if any(d != vec3<f32>(0.0)) {
                light += max(dot(n, normalize(d)), 0.0) * frame.colours[i].xyz;
            }
        }
        light = clamp(light, vec3<f32>(0.0), vec3<f32>(1.0));
    }
    return vec4<f32>(base.rgb * light, base.a);
}
