// The post pass interface. Every pack post pass is compiled after this text
// and supplies `fs_main`; the picture it reads is linear light after tone
// mapping and the colour grade.

struct Post {
    inv_view_proj: mat4x4<f32>,
    eye: vec4<f32>,
    rect: vec4<f32>,             // the view's x, y, width, height in pixels
    size: vec4<f32>,             // the target's width, height, 1 / width, 1 / height
    time: vec4<f32>,             // x seconds
    params: array<vec4<f32>, 2>, // the pass's eight parameters
    engine: vec4<f32>,           // x 1 when the last step encodes for the target
};

@group(0) @binding(0) var picture: texture_2d<f32>;
@group(0) @binding(1) var picture_sampler: sampler;  // linear, clamped to the edge
@group(0) @binding(2) var depth_map: texture_depth_2d;
@group(0) @binding(3) var<uniform> post: Post;

struct PostIn {
    @builtin(position) position: vec4<f32>,  // the pixel's centre in the target
    @location(0) uv: vec2<f32>,              // 0 to 1 across the view from its top left
};

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> PostIn {
    let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
    var out: PostIn;
    out.position = vec4<f32>(p * 2.0 - 1.0, 0.0, 1.0);
    out.uv = vec2<f32>(p.x, 1.0 - p.y);
    return out;
}

// The pass's parameter i.
fn param(i: u32) -> f32 {
    return post.params[min(i, 7u) / 4u][i % 4u];
}

// The target's texture coordinate of a point of the view.
fn target_uv(uv: vec2<f32>) -> vec2<f32> {
    return (post.rect.xy + uv * post.rect.zw) * post.size.zw;
}

// The picture, filtered, kept half a pixel inside the view so that a split
// screen's other half is never read.
fn picture_at(uv: vec2<f32>) -> vec4<f32> {
    let h = 0.5 / post.rect.zw;
    return textureSampleLevel(picture, picture_sampler, target_uv(clamp(uv, h, 1.0 - h)), 0.0);
}

// The depth under a point of the view: 0 at the near plane, 1 at the far
// plane and where nothing was drawn.
fn depth_at(uv: vec2<f32>) -> f32 {
    let lo = vec2<i32>(post.rect.xy);
    let hi = lo + vec2<i32>(post.rect.zw) - 1;
    let px = clamp(vec2<i32>(target_uv(uv) * post.size.xy), lo, max(hi, lo));
    return textureLoad(depth_map, px, 0);
}

// The world position under a point of the view.
fn world_at(uv: vec2<f32>) -> vec3<f32> {
    let p = post.inv_view_proj * vec4<f32>(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth_at(uv), 1.0);
    return p.xyz / p.w;
}
