// error 3:5: this loop never ends
fn f() {
    loop {}
}
