@fragment
fn fs_main(in: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    let texel = material_texel(in.uv);
    if alpha_cut(texel.a * in.color.a) {
        discard;
    }
    return shade(in, front, texel);
}
