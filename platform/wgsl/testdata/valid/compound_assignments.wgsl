// Every compound assignment, increments and decrements.
@group(0) @binding(0) var<storage, read_write> counts: array<u32, 8>;

@compute @workgroup_size(1)
fn cs_main() {
    var i = 10;
    i += 2; i -= 1; i *= 3; i /= 2; i %= 7;
    i &= 0xff; i |= 0x100; i ^= 0x3; i <<= 2u; i >>= 1u;
    i++;
    i--;
    var f = 1.0;
    f += 0.5; f *= 2.0; f /= 4.0; f -= 0.25; f %= 0.3;
    counts[0] += 1u;
    counts[1]++;
    counts[i & 7]--;
    counts[2] = u32(f * 100.0);
}
