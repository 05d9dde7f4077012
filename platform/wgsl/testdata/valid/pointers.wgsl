// Pointers to function and private memory as parameters and as lets.
var<private> state: array<vec4f, 4>;

fn bump(p: ptr<function, f32>, by: f32) {
    *p += by;
}

fn bump_private(p: ptr<private, vec4f>) {
    (*p).x += 1.0;
    p.y = 2.0;
}

fn swap(a: ptr<function, vec2f>, b: ptr<function, vec2f>) {
    let t = *a;
    *a = *b;
    *b = t;
}

@fragment
fn fs_main() -> @location(0) vec4f {
    var total = 0.0;
    bump(&total, 1.5);
    let view = &total;
    *view *= 2.0;
    var u = vec2f(1.0, 2.0);
    var v = vec2f(3.0, 4.0);
    swap(&u, &v);
    bump_private(&state[1]);
    let element = &state[1];
    return vec4f(total, u.x, v.y, (*element).x + element.y);
}
