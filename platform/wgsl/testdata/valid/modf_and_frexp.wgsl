// The result structs of modf and frexp, kept, assigned and read.
fn whole_part(w: vec3f) -> vec3f {
    return w;
}

@fragment
fn fs_main(@location(0) uv: vec2f) -> @location(0) vec4f {
    let m = modf(uv.x * 10.0);
    var parts = modf(vec3f(uv, 2.5));
    parts = modf(vec3f(uv * 3.0, -1.25));
    let f = frexp(uv.y + 1.0);
    let fv = frexp(vec4f(uv, 8.0, 0.75));
    let abstract_value = modf(1.5);
    return vec4f(m.fract + m.whole, whole_part(parts.whole).x + parts.fract.y, f.fract * f32(f.exp),
                 fv.fract.z + f32(fv.exp.w) + abstract_value.whole);
}
