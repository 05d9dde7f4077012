// error 4:9: function `f` used as a value
fn f() -> i32 { return 1; }
fn g() {
    _ = f;
}
