// Desaturates the picture by param 0.
@fragment
fn fs_main(in: PostIn) -> @location(0) vec4<f32> {
    let c = picture_at(in.uv);
    let grey = dot(c.rgb, vec3<f32>(0.2126, 0.7152, 0.0722));
    return vec4<f32>(mix(c.rgb, vec3<f32>(grey), clamp(param(0u), 0.0, 1.0)), c.a);
}
