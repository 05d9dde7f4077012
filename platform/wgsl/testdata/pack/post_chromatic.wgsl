// Splits the colour channels towards the edges.
@fragment
fn fs_main(in: PostIn) -> @location(0) vec4<f32> {
    let dir = in.uv - vec2<f32>(0.5, 0.5);
    let amount = param(0u) * 0.01;
    let r = picture_at(in.uv + dir * amount).r;
    let g = picture_at(in.uv).g;
    let b = picture_at(in.uv - dir * amount).b;
    return vec4<f32>(r, g, b, 1.0);
}
