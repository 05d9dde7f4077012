// Shadow lookups: comparisons, gathers and depth-array textures.
@group(0) @binding(0) var shadow_map: texture_depth_2d;
@group(0) @binding(1) var cascades: texture_depth_2d_array;
@group(0) @binding(2) var point_shadow: texture_depth_cube;
@group(0) @binding(3) var cmp: sampler_comparison;

@fragment
fn fs_main(@location(0) pos: vec3f) -> @location(0) vec4f {
    var lit = textureSampleCompare(shadow_map, cmp, pos.xy, pos.z);
    lit += textureSampleCompareLevel(shadow_map, cmp, pos.xy, pos.z, vec2i(1, 1));
    lit += textureSampleCompare(cascades, cmp, pos.xy, 2, pos.z);
    lit += textureSampleCompareLevel(point_shadow, cmp, pos, 0.5);
    let g = textureGatherCompare(shadow_map, cmp, pos.xy, pos.z);
    return vec4f(lit / 4.0) * dot(g, vec4f(0.25));
}
