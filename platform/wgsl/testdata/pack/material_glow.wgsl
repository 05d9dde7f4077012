// Emissive signs: pulse with time, ignore the sun.
override PULSE_RATE: f32 = 2.0;

@fragment
fn fs_main(in: VsOut) -> FsOut {
    let texel = material_texel(in.uv);
    let pulse = 0.75 + 0.25 * sin(frame.time.x * PULSE_RATE);
    let c = decode(texel.rgb) * 3.0 * pulse;
    var o: FsOut;
    o.colour = vec4<f32>(c, texel.a);
    o.share = 0.0;
    return o;
}
