// Gathers from float, integer and depth textures, with offsets and layers.
@group(0) @binding(0) var colour: texture_2d<f32>;
@group(0) @binding(1) var ids: texture_2d<u32>;
@group(0) @binding(2) var signed_ids: texture_2d<i32>;
@group(0) @binding(3) var layers: texture_2d_array<f32>;
@group(0) @binding(4) var depth: texture_depth_2d;
@group(0) @binding(5) var cube: texture_cube<f32>;
@group(0) @binding(6) var s: sampler;
@group(0) @binding(7) var cmp: sampler_comparison;

@fragment
fn fs_main(@location(0) uv: vec2f) -> @location(0) vec4f {
    let red = textureGather(0, colour, s, uv);
    let green = textureGather(1, colour, s, uv, vec2i(1, -1));
    let id = textureGather(2, ids, s, uv);
    let signed_id = textureGather(0, signed_ids, s, uv, vec2i(0, 1));
    let layer = textureGather(3, layers, s, uv, 1u);
    let d = textureGather(depth, s, uv);
    let c = textureGather(0, cube, s, vec3f(uv, 1.0));
    let shadow = textureGatherCompare(depth, cmp, uv, 0.5);
    return red + green + vec4f(id) + vec4f(signed_id) + layer + d + c + shadow;
}
