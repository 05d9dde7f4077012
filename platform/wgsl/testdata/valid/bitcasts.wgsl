// Bitcasts between scalars and vectors of every 32-bit type.
@group(0) @binding(0) var<storage, read_write> words: array<u32>;

@compute @workgroup_size(1)
fn cs_main() {
    let f = bitcast<f32>(words[0]);
    let i = bitcast<i32>(f);
    let u = bitcast<u32>(i);
    let v = bitcast<vec2f>(vec2u(words[1], words[2]));
    let back = bitcast<vec2i>(v);
    words[3] = u + bitcast<u32>(back.x) + bitcast<u32>(1.0);
}
