@fragment
fn fs_main(in: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    let texel = material_texel(in.uv);
    if alpha_cut(texel.a * in.color.a) {
        discard;
    }
    var n = normalize(in.normal);
    if !front { n = -n; }
    let d = max(dot(n, frame.sun_dir.xyz), 0.0);
    var band: f32;
    if d > 0.6 {
        band = 1.0;
    } else if d > 0.2 {
        band = 0.6;
    } else {
        band = 0.3;
    }
    let albedo = decode(texel.rgb);
    let light = frame.sun_colour.rgb * band + frame.sky.rgb * 0.3;
    return shaded(albedo * light, texel.a * in.color.a, frame.sky.rgb * 0.3, light);
}
