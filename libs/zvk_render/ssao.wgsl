// Screen-space ambient occlusion from the depth target: 1 open, 0 closed.

@group(0) @binding(0) var depth_map: texture_depth_2d;
@group(0) @binding(1) var<uniform> post: Post;

fn point_at(q: vec2<i32>) -> vec3<f32> {
    return world_of(q, textureLoad(depth_map, q, 0));
}

// The neighbour's offset from p, or none (a huge one) outside the view.
fn towards(q: vec2<i32>, p: vec3<f32>) -> vec3<f32> {
    if (!inside(q)) {
        return vec3<f32>(1e30);
    }
    return point_at(q) - p;
}

fn occlusion(frag: vec2<f32>) -> f32 {
    let q = vec2<i32>(floor(frag));
    let d = textureLoad(depth_map, q, 0);
    if (d >= 1.0) {
        return 1.0;
    }
    let p = world_of(q, d);
    let to_r = towards(q + vec2<i32>(1, 0), p);
    let to_l = towards(q - vec2<i32>(1, 0), p);
    let to_d = towards(q + vec2<i32>(0, 1), p);
    let to_u = towards(q - vec2<i32>(0, 1), p);
    let dx = select(-to_l, to_r, length(to_r) < length(to_l));
    let dy = select(-to_u, to_d, length(to_d) < length(to_u));
    var n = normalize(cross(dy, dx));
    if (dot(n, post.eye.xyz - p) < 0.0) {
        n = -n;
    }
    let radius = post.ao.x;
    let pixels = radius * post.ao.z / max(distance(p, post.eye.xyz), 0.001);
    let count = min(u32(post.ao.w), 64u);
    if (pixels < 1.0 || count == 0u) {
        return 1.0;
    }
    let noise = fract(52.9829189 * fract(frag.x * 0.06711056 + frag.y * 0.00583715));
    let reach = min(pixels, 64.0);
    var sum = 0.0;
    for (var i = 0u; i < count; i++) {
        let t = (f32(i) + 0.5) / f32(count);
        let angle = f32(i) * 2.39996 + noise * 6.28318;
        let offset = vec2<i32>(trunc(vec2<f32>(cos(angle), sin(angle)) * t * reach));
        let s = q + offset;
        if (!inside(s)) {
            continue;
        }
        let v = point_at(s) - p;
        let v2 = dot(v, v);
        let falloff = max(1.0 - v2 / (radius * radius), 0.0);
        sum += falloff * max(dot(v, n) / sqrt(max(v2, 0.000001)) - 0.15, 0.0);
    }
    return clamp(1.0 - 1.6 * post.ao.y * sum / f32(count), 0.0, 1.0);
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>(vec3<f32>(occlusion(frag.xy)), 1.0);
}
