// error 5:13: value 1e+39 does not fit in `f32`
const big = 1e38 * 10.0;

fn f() -> f32 {
    let y = big;
    return y;
}
