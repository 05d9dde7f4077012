// A material shader (docs/SHADERS.md): the stock shading, to change.
@fragment
fn fs_main(in: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    let texel = material_texel(in.uv);
    if alpha_cut(texel.a * in.color.a) {
        discard;
    }
    var o = shade(in, front, texel);
    return o;
}
