// The largest f32 values and abstract values that only pass through range.
const largest: f32 = 3.4028234e38;
const huge = 1e300;
const back = huge / 1e270;

@fragment
fn fs_main() -> @location(0) vec4f {
    let a = -3.40282346e38;
    let b: f32 = back;
    let c = f32(huge * 1e-290);
    return vec4f(largest, a, b, c);
}
