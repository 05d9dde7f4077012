// Constructors without arguments or template arguments give zero values.
const origin = vec3();
const nothing = mat2x2();

fn zero_matrix() -> mat4x3f {
    return mat4x3();
}

@fragment
fn fs_main() -> @location(0) vec4f {
    let a: vec2f = vec2();
    let b: vec4u = vec4();
    let c = vec2();
    var d = mat3x3();
    let e: vec3i = origin;
    d[0] = vec3f(nothing[1], 1.0);
    return vec4f(a, f32(b.x + u32(c.y)), f32(e.z)) + vec4f(zero_matrix()[0], d[0].z);
}
