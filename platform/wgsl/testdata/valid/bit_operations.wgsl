// Bit counting and bit fields on scalars and vectors of both signs.
@group(0) @binding(0) var<uniform> bits: vec4u;

@fragment
fn fs_main() -> @location(0) vec4f {
    let u = bits.x;
    let i = i32(bits.y);
    let v = bits.zw;
    let leading = countLeadingZeros(u) + u32(countLeadingZeros(i)) + countLeadingZeros(v).x;
    let trailing = countTrailingZeros(u) + u32(countTrailingZeros(vec3i(i)).y);
    let ones = countOneBits(u) + reverseBits(u) + firstLeadingBit(u) + firstTrailingBit(v).y;
    // abs of an unsigned value is the value, still unsigned.
    let unsigned = firstLeadingBit(abs(u)) + firstLeadingBit(abs(v)).x + abs(u) % 3u;
    let fields = extractBits(u, 4u, 8u) + insertBits(u, 7u, 8u, 4u) + u32(extractBits(i, 1u, 31u));
    let shifted = ((u << 3u) ^ (u >> 1u)) | (~u & 0xffu);
    return vec4f(f32(leading), f32(trailing), f32(ones), f32(fields + shifted + unsigned));
}
