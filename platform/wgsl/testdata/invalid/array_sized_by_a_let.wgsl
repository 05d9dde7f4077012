// error 4:23: array count `n` is not a constant
fn f() {
    let n = 4;
    var a: array<f32, n>;
}
