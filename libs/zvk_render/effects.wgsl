// The match effects: world-space textured quads after the models, tested
// against their depth. Group 0 is the frame, group 1 the quad's texture.

struct Frame {
    view_proj: mat4x4<f32>,
};

@group(0) @binding(0) var<uniform> frame: Frame;
@group(1) @binding(0) var effect_texture: texture_2d<f32>;
@group(1) @binding(1) var effect_sampler: sampler;

struct VertexIn {
    @location(0) position: vec3<f32>,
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
    var out: VertexOut;
    out.clip = frame.view_proj * vec4<f32>(v.position, 1.0);
    out.uv = v.uv;
    out.colour = v.colour;
    return out;
}

@fragment
fn fs_main(v: VertexOut) -> @location(0) vec4<f32> {
    let t = textureSample(effect_texture, effect_sampler, v.uv);
    // Unlike the overlay, a colour of 1 shows the texture as it is.
    let c = vec4<f32>(min(t.rgb * v.colour.rgb, vec3<f32>(1.0, 1.0, 1.0)), t.a * v.colour.a);
    // The old materials' alpha test "greater than 0": nothing, not even depth.
    if (c.a <= 0.0) {
        discard;
    }
    return c;
}
