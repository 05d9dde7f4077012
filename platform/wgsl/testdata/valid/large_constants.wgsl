// The extremes of i32 and u32, and abstract values past them folded back.
const wide = 1 << 40;

@fragment
fn fs_main() -> @location(0) vec4f {
    let lowest = -2147483648;
    let highest: i32 = 2147483647;
    let top: u32 = 4294967295;
    let folded: u32 = wide >> 10;
    let i = lowest + highest;
    return vec4f(f32(i), f32(top), f32(folded), f32(wide >> 20));
}
