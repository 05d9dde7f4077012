struct Post {
    inv_view_proj: mat4x4<f32>,
    eye: vec4<f32>,
    sun_dir: vec4<f32>,
    sun_colour: vec4<f32>,
    fog_colour: vec4<f32>,
    fog: vec4<f32>,
    tone: vec4<f32>,
    rect: vec4<f32>,
    ao: vec4<f32>,
};

@group(0) @binding(0) var depth_map: texture_depth_2d;
@group(0) @binding(1) var<uniform> post: Post;

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
    return vec4<f32>(p * 2.0 - 1.0, 0.0, 1.0);
}

fn world_of(q: vec2<i32>) -> vec3<f32> {
    let d = textureLoad(depth_map, q, 0);
    let ndc = vec2<f32>((f32(q.x) + 0.5 - post.rect.x) / post.rect.z * 2.0 - 1.0,
                        1.0 - (f32(q.y) + 0.5 - post.rect.y) / post.rect.w * 2.0);
    let h = post.inv_view_proj * vec4<f32>(ndc, d, 1.0);
    return h.xyz / h.w;
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let px = vec2<i32>(frag.xy);
    if textureLoad(depth_map, px, 0) >= 1.0 {
        return vec4<f32>(1.0);
    }
    let p = world_of(px);
    let l = world_of(px - vec2<i32>(1, 0));
    let r = world_of(px + vec2<i32>(1, 0));
    let u = world_of(px - vec2<i32>(0, 1));
    let dn = world_of(px + vec2<i32>(0, 1));
    let dx = select(p - l, r - p, length(r - p) < length(l - p));
    let dy = select(p - u, dn - p, length(dn - p) < length(u - p));
    var n = normalize(cross(dy, dx));
    if dot(n, post.eye.xyz - p) < 0.0 {
        n = -n;
    }
    let radius = post.ao.x;
    let radius_px = radius * post.ao.z / max(length(post.eye.xyz - p), 0.001);
    if radius_px < 1.0 {
        return vec4<f32>(1.0);
    }
    let noise = fract(52.9829189 * fract(frag.x * 0.06711056 + frag.y * 0.00583715));
    let samples = u32(post.ao.w);
    var sum = 0.0;
    for (var i = 0u; i < samples; i++) {
        let t = (f32(i) + 0.5) / f32(samples);
        let angle = f32(i) * 2.39996 + noise * 6.28318;
        let offset = trunc(vec2<f32>(cos(angle), sin(angle)) * t * min(radius_px, 64.0));
        let q = px + vec2<i32>(offset);
        let inside = all(vec2<f32>(q) >= post.rect.xy) && all(vec2<f32>(q) < post.rect.xy + post.rect.zw);
        if !inside {
            continue;
        }
        let v = world_of(q) - p;
        let d2 = dot(v, v);
        let falloff = max(1.0 - d2 / (radius * radius), 0.0);
        sum += falloff * max(dot(v, n) / sqrt(max(d2, 0.000001)) - 0.15, 0.0);
    }
    let result = clamp(1.0 - 1.6 * post.ao.y * sum / f32(samples), 0.0, 1.0);
    return vec4<f32>(vec3<f32>(result), 1.0);
}
