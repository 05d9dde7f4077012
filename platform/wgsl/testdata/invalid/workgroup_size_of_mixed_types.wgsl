// error 2:30: `@workgroup_size` sizes must all have one type: `i32` and `u32`
@compute @workgroup_size(8i, 4u)
fn main() {}
