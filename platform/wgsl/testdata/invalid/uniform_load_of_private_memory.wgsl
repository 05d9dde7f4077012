// error 6:34: `workgroupUniformLoad` expects a pointer into `workgroup` memory
var<private> x: u32;

@compute @workgroup_size(1)
fn cs_main() {
    let v = workgroupUniformLoad(&x);
}
