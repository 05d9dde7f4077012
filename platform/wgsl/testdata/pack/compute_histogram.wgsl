// Sums a brightness histogram per workgroup row; exercises storage buffers.
struct Bins {
    count: u32,
    values: array<u32>,
};

@group(0) @binding(0) var picture: texture_2d<f32>;
@group(0) @binding(1) var<storage, read_write> bins: Bins;

var<workgroup> local_bins: array<u32, 64>;

@compute @workgroup_size(8, 8)
fn main(@builtin(global_invocation_id) id: vec3<u32>, @builtin(local_invocation_index) li: u32) {
    local_bins[li] = 0u;
    workgroupBarrier();
    let size = textureDimensions(picture);
    if id.x < size.x && id.y < size.y {
        let c = textureLoad(picture, id.xy, 0).rgb;
        let bin = u32(clamp(dot(c, vec3<f32>(0.2126, 0.7152, 0.0722)), 0.0, 1.0) * 63.0);
        local_bins[bin] = local_bins[bin] + 1u;
    }
    workgroupBarrier();
    let n = arrayLength(&bins.values);
    if li < n {
        bins.values[li] = bins.values[li] + local_bins[li];
    }
    if li == 0u {
        bins.count = bins.count + 1u;
    }
}
