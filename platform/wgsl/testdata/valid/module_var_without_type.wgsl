// Module-scope variables whose type comes from their initializer.
var<private> scale = 0.5;
var<private> steps = 4;
var<private> tint = vec3(1.0, 0.5, 0.25);

@fragment
fn fs_main() -> @location(0) vec4f {
    steps += 1;
    return vec4f(tint * scale, f32(steps) / 8.0);
}
