// error 6:32: `textureSample` needs a float texture
@group(0) @binding(0) var ids: texture_2d<u32>;
@group(0) @binding(1) var s: sampler;
@fragment
fn fs_main(@location(0) uv: vec2f) -> @location(0) vec4f {
    return vec4f(textureSample(ids, s, uv));
}
