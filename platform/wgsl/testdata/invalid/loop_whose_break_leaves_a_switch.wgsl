// error 3:5: this loop never ends
fn f(x: i32) {
    loop {
        switch x {
            case 1: { break; }
            default: { }
        }
    }
}
