// error 4:32: `@workgroup_size` sizes must all have one type: `u32` and `i32`
override wide: u32 = 8u;
override tall: i32 = 2;
@compute @workgroup_size(wide, tall, 1)
fn main() {}
