// Integer arithmetic with WGSL's division rules, and the integer built-ins.
@group(0) @binding(0) var<storage, read_write> values: array<i32>;

@compute @workgroup_size(1)
fn cs_main() {
    let a = values[0];
    let b = values[1];
    let u = u32(values[2]);
    values[3] = a / b + a % b;
    values[4] = i32(u / 3u + u % 7u);
    values[5] = abs(a) + min(a, b) + max(a, b) + clamp(a, -4, 4) + sign(b);
    let v = vec3i(a, b, 7) / vec3i(2, 0, -1);
    values[6] = v.x + v.y + v.z + dot(vec2i(a, b), vec2i(3, 4));
    values[7] = i32(dot(vec3u(u), vec3u(1u, 2u, 3u)));
    values[8] = (-a + (a * b - 3)) & 0x7fffffff;
}
