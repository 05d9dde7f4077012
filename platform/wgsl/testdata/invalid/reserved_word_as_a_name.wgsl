// error 3:9: `class` is a reserved word in WGSL
fn f() {
    let class = 1;
}
