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
    sky: vec4<f32>,
    grade: vec4<f32>,
    tint: vec4<f32>,
    lift: vec4<f32>,
    gamma: vec4<f32>,
    gain: vec4<f32>,
};

@group(0) @binding(0) var hdr: texture_2d<f32>;
@group(0) @binding(1) var depth_map: texture_depth_2d;
@group(0) @binding(2) var<uniform> post: Post;
@group(0) @binding(3) var share_map: texture_2d<f32>;
@group(0) @binding(4) var ao_map: texture_2d<f32>;
@group(0) @binding(5) var probes: texture_2d<f32>;

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
    return vec4<f32>(p * 2.0 - 1.0, 0.0, 1.0);
}

fn lum(c: vec3<f32>) -> f32 {
    return dot(c, vec3<f32>(0.2126, 0.7152, 0.0722));
}

fn world_of(q: vec2<i32>) -> vec3<f32> {
    let d = textureLoad(depth_map, q, 0);
    let ndc = vec2<f32>((f32(q.x) + 0.5 - post.rect.x) / post.rect.z * 2.0 - 1.0,
                        1.0 - (f32(q.y) + 0.5 - post.rect.y) / post.rect.w * 2.0);
    let h = post.inv_view_proj * vec4<f32>(ndc, d, 1.0);
    return h.xyz / h.w;
}

fn tone_map(c: vec3<f32>) -> vec3<f32> {
    let peak = max(c.r, max(c.g, c.b));
    if peak < 0.76 {
        return c;
    }
    let d = 0.24;
    let new_peak = 1.0 - d * d / (peak + d - 0.76);
    let scaled = c * new_peak / peak;
    return mix(scaled, vec3<f32>(new_peak), 1.0 - 1.0 / (0.15 * (peak - new_peak) + 1.0));
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let px = vec2<i32>(frag.xy);
    let hdr_texel = textureLoad(hdr, px, 0);
    var c = hdr_texel.rgb;
    let d = textureLoad(depth_map, px, 0);
    let world = world_of(px);
    let lo = vec2<i32>(post.rect.xy);
    let hi = lo + vec2<i32>(post.rect.zw) - 1;
    var occlusion = 1.0;
    if d < 1.0 && post.ao.y > 0.0 {
        var sum = 0.0;
        var weights = 0.0;
        let reach = 0.02 * length(world - post.eye.xyz) + 0.05;
        for (var y = -2; y <= 1; y++) {
            for (var x = -2; x <= 1; x++) {
                let q = clamp(px + vec2<i32>(x, y), lo, hi);
                let w = exp(-length(world_of(q) - world) / reach);
                sum += w * textureLoad(ao_map, q, 0).r;
                weights += w;
            }
        }
        occlusion = sum / max(weights, 0.0001);
        c = c * mix(1.0, occlusion, textureLoad(share_map, px, 0).r);
    }
    let view = u32(post.tone.z);
    if view == 1u {
        return vec4<f32>(vec3<f32>(occlusion), 1.0);
    }
    if view == 2u {
        return vec4<f32>(vec3<f32>(textureLoad(share_map, px, 0).r), 1.0);
    }
    if d < 1.0 {
        let dist = max(length(world - post.eye.xyz) - post.fog.w, 0.0);
        let b = post.fog.y;
        let h0 = max(post.eye.y - post.fog.x, 0.0);
        let h1 = max(world.y - post.fog.x, 0.0);
        var mean = exp(-b * h0);
        if abs(b * (h1 - h0)) > 0.0001 {
            mean = (exp(-b * h0) - exp(-b * h1)) / (b * (h1 - h0));
        }
        let fog = min(1.0 - exp(-post.fog_colour.w * dist * mean), post.fog.z);
        let sky = textureLoad(probes, vec2<i32>(0, i32(post.sky.x)), 0).rgb / 3.5449;
        let dir = normalize(world - post.eye.xyz);
        let scattered = mix(post.fog_colour.rgb, sky, post.sky.y) +
                        post.sun_colour.rgb * pow(max(dot(dir, post.sun_dir.xyz), 0.0), 8.0) * 0.35;
        c = mix(c, scattered, fog);
    }
    let t = post.grade.x;
    c = c * post.tone.x * vec3<f32>(1.0 + 0.25 * t, 1.0, 1.0 - 0.25 * t) * post.tint.rgb;
    c = max(mix(vec3<f32>(lum(c)), c, post.grade.y), vec3<f32>(0.0));
    c = 0.18 * pow(c / 0.18, vec3<f32>(post.grade.z));
    c = tone_map(c);
    var v = pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / 2.2));
    v = v * (post.gain.rgb - post.lift.rgb) + post.lift.rgb;
    v = pow(max(v, vec3<f32>(0.0)), 1.0 / max(post.gamma.rgb, vec3<f32>(0.01)));
    let u = (frag.xy - post.rect.xy) / post.rect.zw - 0.5;
    v = v * (1.0 - post.grade.w * smoothstep(0.3, 0.8, 0.8 * length(u * vec2<f32>(post.rect.z / post.rect.w, 1.0))));
    v = clamp(v, vec3<f32>(0.0), vec3<f32>(1.0));
    if post.tone.y == 1.0 {
        return vec4<f32>(v, hdr_texel.a);
    }
    return vec4<f32>(pow(v, vec3<f32>(2.2)), hdr_texel.a);
}
