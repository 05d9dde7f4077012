// Matrix arithmetic, construction and the matrix built-ins.
@group(0) @binding(0) var<uniform> model: mat4x4f;

@vertex
fn vs_main(@location(0) p: vec3f, @location(1) n: vec3f) -> @builtin(position) vec4f {
    let normal_matrix = mat3x3f(model[0].xyz, model[1].xyz, model[2].xyz);
    let flipped = transpose(normal_matrix);
    let scale = determinant(normal_matrix);
    let rotated = flipped * n * scale;
    let m2 = mat2x2f(1.0, 2.0, 3.0, 4.0) * mat2x2f(vec2f(0.5), vec2f(0.25));
    let wide = mat3x2f(1.0, 0.0, 0.0, 1.0, 0.5, 0.5);
    let projected = wide * vec3f(1.0);
    let row = vec4f(p, 1.0) * model;
    return model * vec4f(p + rotated, 1.0) + vec4f(m2[1], projected) + row * 0.0 - (model - model)[0];
}
