fn hash(p: vec2<f32>) -> f32 {
    let h = dot(p, vec2<f32>(127.1, 311.7));
    return fract(sin(h) * 43758.5453123);
}

@fragment
fn fs_main(in: PostIn) -> @location(0) vec4<f32> {
    let c = picture_at(in.uv);
    let n = hash(in.position.xy + vec2<f32>(post.time.x * 60.0)) - 0.5;
    return vec4<f32>(c.rgb + vec3<f32>(n * param(0u)), c.a);
}
