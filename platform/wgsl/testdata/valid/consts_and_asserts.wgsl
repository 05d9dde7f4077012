// Constants of every kind, const_assert, aliases and abstract arithmetic.
alias Colour = vec4<f32>;
const PI = 3.14159265358979;
const TAU = PI * 2.0;
const STEPS: i32 = 8;
const HALF_STEPS = STEPS / 2;
const MASK = 0xffu;
const_assert HALF_STEPS == 4;
const_assert TAU > 6.0;

@fragment
fn fs_main(@location(0) t: f32) -> @location(0) Colour {
    const local_scale = 0.5;
    const_assert local_scale < 1.0;
    let angle = t * TAU / f32(STEPS);
    let packed = u32(t * 255.0) & MASK;
    return Colour(cos(angle), sin(angle) * local_scale, f32(packed) / 255.0, f32(HALF_STEPS));
}
