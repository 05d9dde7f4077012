// A post pass (docs/SHADERS.md): the picture as it is. param(0u) to param(7u) are shaders.ron's params.
@fragment
fn fs_main(in: PostIn) -> @location(0) vec4<f32> {
    let c = picture_at(in.uv);
    return c;
}
