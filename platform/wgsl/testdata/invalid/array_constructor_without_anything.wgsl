// error 3:13: `array()` needs template arguments or values
fn f() {
    let a = array();
}
