// A stand-alone full-screen triangle with its own bindings.
struct Params {
    top: vec4<f32>,
    bottom: vec4<f32>,
    size: vec2<f32>,
    time: f32,
};

@group(0) @binding(0) var<uniform> params: Params;

struct VOut {
    @builtin(position) pos: vec4f,
    @location(0) uv: vec2f,
};

@vertex
fn vs(@builtin(vertex_index) vi: u32) -> VOut {
    var corners = array<vec2f, 3>(vec2f(-1.0, -1.0), vec2f(3.0, -1.0), vec2f(-1.0, 3.0));
    var out: VOut;
    out.pos = vec4f(corners[vi], 0.0, 1.0);
    out.uv = corners[vi] * 0.5 + 0.5;
    return out;
}

@fragment
fn fs(in: VOut) -> @location(0) vec4f {
    let t = in.uv.y + 0.05 * sin(params.time + in.uv.x * 6.2831853);
    return mix(params.bottom, params.top, saturate(t));
}
