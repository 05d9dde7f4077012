@fragment
fn fs_main(in: PostIn) -> @location(0) vec4<f32> {
    let px = post.size.zw;
    let centre = picture_at(in.uv);
    var edges = vec4<f32>(0.0);
    let offsets = array(vec2(1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0));
    for (var i = 0u; i < 4u; i++) {
        edges += picture_at(in.uv + offsets[i] * px);
    }
    let k = param(0u);
    return vec4<f32>((centre * (1.0 + 4.0 * k) - edges * k).rgb, centre.a);
}
