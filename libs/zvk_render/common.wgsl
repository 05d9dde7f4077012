// What the composite and the ambient occlusion pass share: their uniform,
// the full-screen triangle and the world point under a pixel.

struct Post {
    inv_view_proj: mat4x4<f32>,
    eye: vec4<f32>,
    sun_dir: vec4<f32>,
    sun_colour: vec4<f32>,
    fog_colour: vec4<f32>,   // w the fog's density
    fog: vec4<f32>,          // base, falloff, max, start
    tone: vec4<f32>,         // x exposure, y 1 when writing display values, z the view
    rect: vec4<f32>,
    ao: vec4<f32>,           // radius, strength, pixels per unit at distance 1, samples
    sky: vec4<f32>,          // x the sky probe's row, y the fog's share of the sky
    grade: vec4<f32>,        // temperature, saturation, contrast, vignette
    tint: vec4<f32>,
    lift: vec4<f32>,
    gamma: vec4<f32>,
    gain: vec4<f32>,
};

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
    return vec4<f32>(p * 2.0 - 1.0, 0.0, 1.0);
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

// The world point of pixel q at depth d.
fn world_of(q: vec2<i32>, d: f32) -> vec3<f32> {
    let f = vec2<f32>(q) + 0.5 - post.rect.xy;
    let ndc = vec2<f32>(f.x / post.rect.z * 2.0 - 1.0, 1.0 - f.y / post.rect.w * 2.0);
    let p = post.inv_view_proj * vec4<f32>(ndc, d, 1.0);
    return p.xyz / p.w;
}

fn rect_lo() -> vec2<i32> {
    return vec2<i32>(post.rect.xy);
}

fn rect_hi() -> vec2<i32> {
    return max(vec2<i32>(post.rect.xy + post.rect.zw) - 1, rect_lo());
}

fn inside(q: vec2<i32>) -> bool {
    return all(q >= rect_lo()) && all(q <= rect_hi());
}
