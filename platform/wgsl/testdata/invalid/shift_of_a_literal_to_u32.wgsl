// error 5:20: expected `u32`, found `i32`
@group(0) @binding(0) var<uniform> amount: vec4u;

fn f() {
    let y: u32 = 1 << amount.x;
}
