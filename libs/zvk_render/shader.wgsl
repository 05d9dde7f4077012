// The original look: a texture times the vertex colour, lit for lit
// materials by an ambient light and three directional lights, clamped to 1.
// Group 0 is the frame, group 1 the model's bone matrices, group 2 the
// material; callers bind them by these numbers.

struct Frame {
    view_proj: mat4x4<f32>,
    ambient: vec4<f32>,
    dirs: array<vec4<f32>, 3>,     // sun, fill, kick: towards the light; zero is off
    colours: array<vec4<f32>, 3>,
};

struct Material {
    // x: 1 with a texture of its own; y: alpha test (0 none, 1 below 0.5,
    // 2 below the reference z); w: bits, 1 lit, 2 sky, 4 lightmap, 8 keep
    // original (the last three for the remastered look).
    flags: vec4<u32>,
    uv_u: vec4<f32>,  // u' = dot(uv_u.xyz, (u, v, 1))
    uv_v: vec4<f32>,
};

@group(0) @binding(0) var<uniform> frame: Frame;
// The game's row-major matrices read column-major: m * v is the game's v * M.
@group(1) @binding(0) var<storage, read> bones: array<mat4x4<f32>>;
@group(2) @binding(0) var base_texture: texture_2d<f32>;
@group(2) @binding(1) var base_sampler: sampler;
@group(2) @binding(2) var<uniform> material: Material;

struct VertexIn {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
    @location(3) colour: vec4<f32>,
    @location(4) bone: u32,
};

struct VertexOut {
    // Invariant: a lightmap over its base mesh, or a mesh after its depth
    // pre-pass, lands at exactly the same depth.
    @invariant @builtin(position) clip: vec4<f32>,
    @location(0) normal: vec3<f32>,
    // The normal before the bone matrix: its length says lit or unlit
    // whatever the matrix's scale (made normals are half as long).
    @location(1) own_normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
    @location(3) colour: vec4<f32>,
};

@vertex
fn vs_main(v: VertexIn) -> VertexOut {
    let m = bones[v.bone];
    var out: VertexOut;
    out.clip = frame.view_proj * (m * vec4<f32>(v.position, 1.0));
    out.normal = (m * vec4<f32>(v.normal, 0.0)).xyz;
    out.own_normal = v.normal;
    out.uv = v.uv;
    out.colour = v.colour;
    return out;
}

@fragment
fn fs_main(v: VertexOut) -> @location(0) vec4<f32> {
    let uv = vec3<f32>(v.uv, 1.0);
    let sampled = textureSample(base_texture, base_sampler,
                                vec2<f32>(dot(material.uv_u.xyz, uv), dot(material.uv_v.xyz, uv)));
    var base = v.colour;
    if (material.flags.x == 1u) {
        base = base * sampled;
    }
    if (material.flags.y == 1u && base.a < 0.5) {
        discard;
    }
    if (material.flags.y == 2u && u32(round(base.a * 255.0)) < material.flags.z) {
        discard;
    }
    var light = vec3<f32>(1.0, 1.0, 1.0);
    if ((material.flags.w & 1u) != 0u && length(v.own_normal) > 0.75) {
        let n = normalize(v.normal);
        light = frame.ambient.rgb;
        for (var i = 0; i < 3; i = i + 1) {
            let d = frame.dirs[i].xyz;
            if (any(d != vec3<f32>(0.0, 0.0, 0.0))) {
                light = light + max(dot(n, normalize(d)), 0.0) * frame.colours[i].rgb;
            }
        }
        light = clamp(light, vec3<f32>(0.0), vec3<f32>(1.0));
    }
    return vec4<f32>(base.rgb * light, base.a);
}
