fn rim(n: vec3<f32>, world: vec3<f32>, power: f32) -> f32 {
    let v = normalize(frame.eye.xyz - world);
    return pow(1.0 - saturate(dot(n, v)), power);
}

@fragment
fn fs_main(in: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    let texel = material_texel(in.uv);
    var o = shade(in, front, texel);
    let n = select(-normalize(in.normal), normalize(in.normal), front);
    let glow = rim(n, in.world, 3.0) * frame.sun_colour.rgb * 0.5;
    o.colour += vec4<f32>(glow, 0.0);
    return o;
}
