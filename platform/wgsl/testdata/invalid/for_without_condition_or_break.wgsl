// error 4:5: this loop never ends
fn f() {
    var i = 0;
    for (;; i++) {
        loop {
            break;
        }
        if i > 3 {
            continue;
        }
    }
}
