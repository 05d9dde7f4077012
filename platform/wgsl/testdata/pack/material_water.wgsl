// Water: moving ripples bend the normal and the texture coordinate.
fn ripple(p: vec2<f32>, t: f32) -> vec2<f32> {
    let a = sin(p.x * 0.35 + t * 1.7) + sin(p.y * 0.27 - t * 1.3);
    let b = cos(p.x * 0.21 - t * 0.9) + cos(p.y * 0.41 + t * 2.1);
    return vec2<f32>(a, b) * 0.25;
}

@fragment
fn fs_main(in: VsOut, @builtin(front_facing) front: bool) -> FsOut {
    let t = frame.time.x;
    let r = ripple(in.world.xz, t);
    var bent = in;
    bent.uv = in.uv + r * 0.02;
    bent.normal = normalize(in.normal + vec3<f32>(r.x, 0.0, r.y));
    var texel = material_texel(bent.uv);
    texel = vec4<f32>(texel.rgb * vec3<f32>(0.8, 0.95, 1.05), 0.85);
    var o = shade(bent, front, texel);
    let view = normalize(frame.eye.xyz - in.world);
    let fresnel = pow(1.0 - max(dot(view, bent.normal), 0.0), 5.0);
    o.colour = vec4<f32>(o.colour.rgb + frame.sky.rgb * fresnel, o.colour.a);
    return o;
}
