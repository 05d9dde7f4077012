// error 3:28: value 6.8e+38 does not fit in `f32`
fn f() -> f32 {
    return sqrt(f32(3.4e38 + 3.4e38));
}
