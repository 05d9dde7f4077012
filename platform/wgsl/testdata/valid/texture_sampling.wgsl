// Every sampling call on 2-D, array, cube and 3-D textures.
@group(0) @binding(0) var flat_tex: texture_2d<f32>;
@group(0) @binding(1) var layered: texture_2d_array<f32>;
@group(0) @binding(2) var sky: texture_cube<f32>;
@group(0) @binding(3) var volume: texture_3d<f32>;
@group(0) @binding(4) var line: texture_1d<f32>;
@group(0) @binding(5) var s: sampler;

@fragment
fn fs_main(@location(0) uv: vec2f) -> @location(0) vec4f {
    var c = textureSample(flat_tex, s, uv);
    c += textureSample(flat_tex, s, uv, vec2i(1, 0));
    c += textureSampleBias(flat_tex, s, uv, 0.5);
    c += textureSampleLevel(flat_tex, s, uv, 2.0);
    c += textureSampleGrad(flat_tex, s, uv, dpdx(uv), dpdy(uv));
    c += textureSample(layered, s, uv, 2);
    c += textureSampleLevel(layered, s, uv, 1u, 0.0, vec2i(-1, 1));
    c += textureSample(sky, s, vec3f(uv, 1.0));
    c += textureSampleLevel(sky, s, vec3f(uv, -1.0), 3.0);
    c += textureSample(volume, s, vec3f(uv, 0.5));
    c += textureSample(line, s, uv.x);
    c += textureSampleBaseClampToEdge(flat_tex, s, uv);
    return c;
}
