// Diagnostic directives and attributes, and must_use functions.
diagnostic(off, derivative_uniformity);

@must_use
fn brightness(c: vec3f) -> f32 {
    return dot(c, vec3f(0.2126, 0.7152, 0.0722));
}

@fragment
fn fs_main(@location(0) c: vec3f, @builtin(position) frag: vec4f) -> @location(0) vec4f {
    var b = brightness(c);
    if frag.x > 100.0 {
        b += fwidth(b);
    }
    return vec4f(c * b, 1.0);
}
