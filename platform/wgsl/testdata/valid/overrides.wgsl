// Overrides with defaults made of other overrides, and workgroup sizes
// given by override expressions, also of overrides without a default,
// whose values the pipeline supplies.
override depth: f32 = 2.0;
override height = 2.0 * depth;
@id(7) override block: u32 = 4u;
override rows = block * 2u;
override enabled = true;
override strength: f32;
override lanes: u32;
override doubled = lanes * 2u;

@group(0) @binding(0) var<storage, read_write> out: array<f32>;

@compute @workgroup_size(block, rows, 1)
fn cs_main(@builtin(global_invocation_id) id: vec3u) {
    if enabled {
        out[id.x] = height + f32(rows) + strength;
    }
}

@compute @workgroup_size(block * 2u)
fn cs_wide(@builtin(local_invocation_index) i: u32) {
    out[i] = depth;
}

@fragment
fn fs_main() -> @location(0) vec4f {
    return vec4f(height, depth, f32(rows), select(0.0, 1.0, enabled));
}

@compute @workgroup_size(lanes, doubled)
fn cs_supplied(@builtin(local_invocation_index) i: u32) {
    out[i] = f32(doubled) + strength;
}
