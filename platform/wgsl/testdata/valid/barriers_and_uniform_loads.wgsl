// Every barrier, and workgroupUniformLoad of a scalar, an array and a struct.
struct Tile {
    count: u32,
    weights: array<f32, 4>,
}

var<workgroup> total: u32;
var<workgroup> samples: array<f32, 4>;
var<workgroup> tile: Tile;
@group(0) @binding(0) var<storage, read_write> out: array<f32>;
@group(0) @binding(1) var picture: texture_storage_2d<rgba8unorm, read_write>;

@compute @workgroup_size(4)
fn cs_main(@builtin(local_invocation_index) i: u32) {
    if i == 0u {
        total = 3u;
        tile.count = 2u;
    }
    samples[i] = f32(i);
    tile.weights[i] = 0.25;
    let n = workgroupUniformLoad(&total);
    let all = workgroupUniformLoad(&samples);
    let t = workgroupUniformLoad(&tile);
    textureStore(picture, vec2u(i, 0u), vec4f(all[i]));
    textureBarrier();
    let seen = textureLoad(picture, vec2u(3u - i, 0u));
    storageBarrier();
    workgroupBarrier();
    out[i] = f32(n + t.count) * t.weights[i] + seen.x;
}
