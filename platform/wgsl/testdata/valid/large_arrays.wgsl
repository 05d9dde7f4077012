// Large arrays, zeroed where WGSL zeroes them, and quantizeToF16 of vectors.
struct Big {
    values: array<vec4f, 300>,
    count: u32,
}

var<private> history: array<f32, 5000>;
var<private> big: Big;
var<workgroup> shared_values: array<u32, 1024>;

fn local_table() -> f32 {
    var table: array<array<f32, 100>, 80>;
    table[3][4] = 1.0;
    return table[3][4] + table[2][2];
}

@compute @workgroup_size(64)
fn cs_main(@builtin(local_invocation_index) i: u32) {
    shared_values[i] = i;
    history[i] = local_table() + f32(big.count);
    big.values[i] = quantizeToF16(vec4f(history[i]));
    let q = quantizeToF16(vec3f(1.0, 2.0, 3.0)) + vec3f(quantizeToF16(vec2f(0.5)), quantizeToF16(0.25));
    history[i + 1u] = q.x;
}
