// A literal shifted by a run-time amount is an i32.
@group(0) @binding(0) var<uniform> amount: vec4u;

@fragment
fn fs_main() -> @location(0) vec4f {
    let n = amount.x;
    let wide: i32 = 1 << n;
    let folded: u32 = 1 << 3u;
    return vec4f(f32(1 << n), f32(wide >> 1u), f32(folded), f32(-8 >> n));
}
