// The post chain's last step, compiled after post.wgsl: the picture at the
// pixel, encoded when the target does not encode it itself.

@fragment
fn fs_main(p: PostIn) -> @location(0) vec4<f32> {
    let c = textureLoad(picture, vec2<i32>(floor(p.position.xy)), 0);
    if (post.engine.x > 0.5) {
        return vec4<f32>(pow(max(c.rgb, vec3<f32>(0.0)), vec3<f32>(1.0 / 2.2)), c.a);
    }
    return c;
}
