// Loads, stores and size queries of sampled, multisampled and storage textures.
@group(0) @binding(0) var colour: texture_2d<f32>;
@group(0) @binding(1) var ms: texture_multisampled_2d<f32>;
@group(0) @binding(2) var layers: texture_2d_array<u32>;
@group(0) @binding(3) var out_image: texture_storage_2d<rgba8unorm, write>;
@group(0) @binding(4) var depth: texture_depth_2d;

@compute @workgroup_size(8, 8)
fn cs_main(@builtin(global_invocation_id) id: vec3u) {
    let size = textureDimensions(colour);
    if any(id.xy >= size) {
        return;
    }
    let p = vec2i(id.xy);
    var c = textureLoad(colour, p, 0);
    c += textureLoad(ms, p, 1);
    c += vec4f(textureLoad(layers, p, 1, 0));
    c.w = textureLoad(depth, id.xy, 0);
    let info = f32(textureNumLevels(colour) + textureNumSamples(ms) + textureNumLayers(layers)) + f32(textureDimensions(colour, 1).x);
    textureStore(out_image, p, c / info + vec4f(f32(textureDimensions(out_image).y)));
}
