// Packing of four bytes, signed and unsigned, and their dot products.
@group(0) @binding(0) var<uniform> packed: vec4u;

@fragment
fn fs_main() -> @location(0) vec4f {
    let s = unpack4xI8(packed.x);
    let u = unpack4xU8(packed.y);
    let again = pack4xI8(s) ^ pack4xU8(u) ^ pack4xI8Clamp(s * 4) ^ pack4xU8Clamp(u * 4u);
    let d = dot4I8Packed(packed.x, packed.y) + i32(dot4U8Packed(packed.z, packed.w));
    let unit = unpack4x8unorm(pack4x8unorm(vec4f(0.5)));
    let half = unpack2x16float(pack2x16float(vec2f(1.5, -2.0)));
    return unit + vec4f(half, f32(again), f32(d));
}
