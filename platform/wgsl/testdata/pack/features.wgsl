// Not a pack shader: one of each language feature the translator handles.
struct Padded {
    @size(16) a: f32,
    @align(32) b: vec2<f32>,
    c: mat3x3<f32>,
    flags: vec4<u32>,
};

struct Light {
    position: vec3<f32>,
    range: f32,
};

struct Lights {
    count: u32,
    items: array<Light>,
};

@group(0) @binding(0) var<uniform> padded: Padded;
@group(0) @binding(1) var<storage, read> lights: Lights;
@group(0) @binding(2) var<storage, read_write> out_values: array<vec4<f32>, 16>;
@group(0) @binding(3) var layers: texture_2d_array<f32>;
@group(0) @binding(4) var cube: texture_cube<f32>;
@group(0) @binding(5) var volume: texture_3d<f32>;
@group(0) @binding(6) var counts: texture_2d<u32>;
@group(0) @binding(7) var smooth_sampler: sampler;
@group(0) @binding(8) var shadow_cube: texture_depth_cube;
@group(0) @binding(9) var shadow_sampler: sampler_comparison;
@group(0) @binding(10) var image: texture_storage_2d<rgba8unorm, write>;
@group(0) @binding(11) var multi: texture_multisampled_2d<f32>;

var<private> seed: u32 = 7u;
const TABLE = array<i32, 4>(1, -2, 3, -4);
override STRENGTH: f32 = 0.5;

alias Colour = vec4<f32>;

fn next_random() -> u32 {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8u;
}

fn bump(p: ptr<function, i32>, by: i32) {
    *p += by;
}

fn total_range() -> f32 {
    var sum = 0.0;
    let n = arrayLength(&lights.items);
    for (var i = 0u; i < n; i++) {
        if lights.items[i].range <= 0.0 {
            continue;
        }
        sum += lights.items[i].range;
    }
    return sum;
}

fn ints(a: i32, b: u32) -> vec4<i32> {
    var x = a;
    bump(&x, 3);
    let p = &x;
    *p = *p * 2;
    var v = vec3<i32>(x, -x, x / 3);
    v %= vec3<i32>(5);
    v = v << vec3<u32>(1u);
    let m = (b & 0xffu) | ((b ^ 3u) >> 2u);
    let bits = countOneBits(m) + reverseBits(m) + firstLeadingBit(m) + extractBits(m, 2u, 5u);
    let t = TABLE[u32(a) % 4u] + select(0, 1, a > 0);
    return vec4<i32>(v, t + i32(bits) + dot(v, vec3<i32>(1, 2, 3)));
}

fn steps(limit: u32) -> u32 {
    var k = 0u;
    var total = 0u;
    loop {
        k++;
        if k % 2u == 0u {
            continue;
        }
        total += k;
        continuing {
            total += 1u;
            break if k >= limit;
        }
    }
    var w = 0u;
    while w < 3u {
        w += 1u;
    }
    switch total % 4u {
        case 0u, 1u: {
            total += 10u;
        }
        case 2u, default: {
            total -= 1u;
        }
    }
    return total + w;
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>, @builtin(sample_index) si: u32) -> @location(0) Colour {
    let uv = frag.xy / 64.0;
    var c = textureSample(layers, smooth_sampler, uv, 2);
    c += textureSampleBias(cube, smooth_sampler, vec3<f32>(uv, 1.0), 0.5);
    c += textureSampleGrad(volume, smooth_sampler, vec3<f32>(uv, 0.5), vec3<f32>(0.01), vec3<f32>(0.01));
    c += textureGather(1, layers, smooth_sampler, uv, 1);
    c += textureSampleLevel(layers, smooth_sampler, uv, 0, 1.0, vec2<i32>(1, -1));
    c.x += textureSampleCompare(shadow_cube, shadow_sampler, vec3<f32>(uv, 1.0), 0.5);
    c += vec4<f32>(textureLoad(counts, vec2<u32>(frag.xy), 0)) / 255.0;
    c += textureLoad(multi, vec2<i32>(frag.xy), i32(si));
    let dims = textureDimensions(layers, 0);
    let layers_n = textureNumLayers(layers);
    let levels = textureNumLevels(cube);
    c.y += f32(dims.x + layers_n + levels + textureNumSamples(multi));
    c.z += padded.a + padded.b.y + determinant(padded.c) + f32(padded.flags.w);
    let m = transpose(padded.c) * padded.c;
    c = vec4<f32>((m * c.xyz + c.xyz * m) % vec3<f32>(2.0), c.w);
    let bools = vec2<bool>(c.x > 0.5, c.y < 0.5);
    if all(bools | !bools) && any(bools & vec2<bool>(true, false)) {
        c.w = bitcast<f32>(bitcast<u32>(c.w) ^ 1u);
    }
    c.x += f32(ints(i32(frag.x), u32(frag.y)).w) + f32(steps(9u)) + f32(next_random() % 7u);
    c.y += total_range() * STRENGTH + ldexp(1.0, 2) + fma(c.x, 2.0, 1.0);
    c.z = clamp(c.z, -1.0, 1.0) + saturate(c.z) + quantizeToF16(c.z);
    let packed = pack4x8unorm(c) + pack2x16float(c.xy);
    c = mix(c, unpack4x8unorm(packed), 0.5);
    return c;
}

var<workgroup> tile: array<array<f32, 8>, 8>;

@compute @workgroup_size(8, 8, 1)
fn cs_main(@builtin(local_invocation_id) lid: vec3<u32>, @builtin(workgroup_id) wid: vec3<u32>,
           @builtin(num_workgroups) groups: vec3<u32>) {
    tile[lid.y][lid.x] = f32(lid.x + lid.y * 8u);
    workgroupBarrier();
    let i = (wid.x * groups.y + lid.x) % 16u;
    out_values[i] = vec4<f32>(tile[7u - lid.y][7u - lid.x], f32(steps(4u)), 0.0, 1.0);
    textureStore(image, vec2<i32>(lid.xy), vec4<f32>(0.5));
    storageBarrier();
}
