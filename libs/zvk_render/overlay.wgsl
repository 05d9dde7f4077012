// 2-D quads over a colour target, in the old front end's screen units.
// Group 0 is the quad's texture, group 1 the span of screen units that
// covers the target.

struct Span {
    rect: vec4<f32>,  // left, top, right, bottom
};

@group(0) @binding(0) var quad_texture: texture_2d<f32>;
@group(0) @binding(1) var quad_sampler: sampler;
@group(1) @binding(0) var<uniform> span: Span;

struct VertexIn {
    @location(0) pos: vec2<f32>,
    @location(1) uv: vec2<f32>,
    @location(2) colour: vec4<f32>,
};

struct VertexOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) uv: vec2<f32>,
    @location(1) colour: vec4<f32>,
};

@vertex
fn vs_main(v: VertexIn) -> VertexOut {
    // The span maps onto the whole target, y downwards.
    let k = (v.pos - span.rect.xy) / (span.rect.zw - span.rect.xy);
    var out: VertexOut;
    out.clip = vec4<f32>(2.0 * k.x - 1.0, 1.0 - 2.0 * k.y, 0.0, 1.0);
    out.uv = v.uv;
    out.colour = v.colour;
    return out;
}

@fragment
fn fs_main(v: VertexOut) -> @location(0) vec4<f32> {
    let t = textureSample(quad_texture, quad_sampler, v.uv);
    // The old texture stage modulated times two: a colour of 0.5 (0x80)
    // shows the texture as it is. Alpha is not doubled.
    let rgb = min(t.rgb * v.colour.rgb * 2.0, vec3<f32>(1.0, 1.0, 1.0));
    return vec4<f32>(rgb, t.a * v.colour.a);
}
