// Fogs distant pixels using the world position behind each pixel.
fn fog_amount(uv: vec2<f32>) -> f32 {
    if depth_at(uv) >= 1.0 {
        return 0.0;
    }
    let d = distance(world_at(uv), post.eye.xyz);
    return 1.0 - exp(-d * param(0u));
}

@fragment
fn fs_main(in: PostIn) -> @location(0) vec4<f32> {
    let c = picture_at(in.uv);
    let colour = vec3<f32>(param(1u), param(2u), param(3u));
    return vec4<f32>(mix(c.rgb, colour, fog_amount(in.uv)), c.a);
}
