// Derivatives of every precision on scalars and vectors.
@fragment
fn fs_main(@location(0) uv: vec2f, @location(1) height: f32) -> @location(0) vec4f {
    let a = dpdx(uv) + dpdy(uv) + fwidth(uv);
    let b = dpdxCoarse(height) + dpdyCoarse(height) + fwidthCoarse(height);
    let c = dpdxFine(vec3f(uv, height)) + dpdyFine(vec3f(uv, height)) + fwidthFine(vec3f(uv, height));
    let edge = smoothstep(0.0, fwidth(height) * 2.0, fract(height));
    return vec4f(a + c.xy, b + c.z, edge);
}
