const TAPS = 5;
const WEIGHTS = array<f32, 5>(0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);

@fragment
fn fs_main(in: PostIn) -> @location(0) vec4<f32> {
    let step = post.size.zw * max(param(0u), 1.0);
    var sum = picture_at(in.uv) * WEIGHTS[0];
    for (var i = 1; i < TAPS; i = i + 1) {
        let o = vec2<f32>(f32(i), 0.0) * step;
        sum += (picture_at(in.uv + o) + picture_at(in.uv - o)) * WEIGHTS[i];
    }
    return vec4<f32>(sum.rgb, 1.0);
}
