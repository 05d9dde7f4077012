// The stock material shader, compiled after remaster.wgsl.

@fragment
fn fs_main(v: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    let texel = material_texel(v.uv);
    if (alpha_cut(texel.a * v.color.a)) {
        discard;
    }
    return shade(v, front, texel);
}
