// Phony assignments keep resources in the layout and discard values.
@group(0) @binding(0) var<storage, read_write> kept: array<u32>;
@group(0) @binding(1) var<uniform> settings: vec4f;
@group(0) @binding(2) var picture: texture_2d<f32>;
@group(0) @binding(3) var s: sampler;

var<private> counter: i32;

fn bump() -> i32 {
    counter += 1;
    return counter;
}

@fragment
fn fs_main() -> @location(0) vec4f {
    _ = &kept;
    _ = &kept[2];
    _ = &settings;
    _ = picture;
    _ = s;
    _ = bump();
    _ = 1.5;
    var local = 2;
    _ = &local;
    return vec4f(f32(counter));
}
