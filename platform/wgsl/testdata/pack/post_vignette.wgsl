@fragment
fn fs_main(in: PostIn) -> @location(0) vec4<f32> {
    let c = picture_at(in.uv);
    let d = distance(in.uv, vec2(0.5));
    let dark = smoothstep(param(0u), param(1u), d);
    return vec4(c.rgb * (1.0 - dark * 0.8), c.a);
}
