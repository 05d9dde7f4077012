// error 6:13: only allowed in compute shaders
var<workgroup> x: u32;

@fragment
fn fs_main() -> @location(0) vec4f {
    let v = workgroupUniformLoad(&x);
    return vec4f(f32(v));
}
