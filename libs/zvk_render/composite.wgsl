// The finished picture from the linear one: blurred occlusion on the
// indirect share of the light, height fog, exposure, grade, the tone
// mapping shoulder, display values and the vignette.

@group(0) @binding(0) var hdr: texture_2d<f32>;
@group(0) @binding(1) var depth_map: texture_depth_2d;
@group(0) @binding(2) var<uniform> post: Post;
@group(0) @binding(3) var share_map: texture_2d<f32>;
@group(0) @binding(4) var ao_map: texture_2d<f32>;
@group(0) @binding(5) var probes: texture_2d<f32>;

fn point_at(q: vec2<i32>) -> vec3<f32> {
    return world_of(q, textureLoad(depth_map, q, 0));
}

// The occlusion over the 4 x 4 pixels around q, weighted by closeness in
// the world so that it does not bleed over edges.
fn blurred(q: vec2<i32>, world: vec3<f32>) -> f32 {
    let scale = 0.02 * length(world - post.eye.xyz) + 0.05;
    var sum = 0.0;
    var weights = 0.0;
    for (var y = -2; y <= 1; y++) {
        for (var x = -2; x <= 1; x++) {
            let s = clamp(q + vec2<i32>(x, y), rect_lo(), rect_hi());
            let weight = exp(-length(point_at(s) - world) / scale);
            sum += weight * textureLoad(ao_map, s, 0).r;
            weights += weight;
        }
    }
    return sum / max(weights, 0.0001);
}

fn shown(v: vec3<f32>, alpha: f32) -> vec4<f32> {
    if (post.tone.y == 1.0) {
        return vec4<f32>(v, alpha);
    }
    return vec4<f32>(decode(v), alpha);
}

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
    let q = vec2<i32>(floor(frag.xy));
    let picture = textureLoad(hdr, q, 0);
    var c = picture.rgb;
    let d = textureLoad(depth_map, q, 0);
    let world = world_of(q, d);
    let share = textureLoad(share_map, q, 0).r;
    var occlusion = 1.0;
    if (d < 1.0 && post.ao.y > 0.0) {
        occlusion = blurred(q, world);
        c = c * mix(1.0, occlusion, share);
    }
    let view = u32(post.tone.z);
    if (view == 1u) {
        return shown(vec3<f32>(occlusion), 1.0);
    }
    if (view == 2u) {
        return shown(vec3<f32>(share), 1.0);
    }
    // Where nothing was drawn there is no air to fog.
    if (d < 1.0) {
        let eye = post.eye.xyz;
        let dist = max(length(world - eye) - post.fog.w, 0.0);
        let b = post.fog.y;
        let h0 = max(eye.y - post.fog.x, 0.0);
        let h1 = max(world.y - post.fog.x, 0.0);
        var mean = exp(-b * h0);
        if (abs(b * (h1 - h0)) > 0.0001) {
            mean = (exp(-b * h0) - exp(-b * h1)) / (b * (h1 - h0));
        }
        let fog = min(1.0 - exp(-post.fog_colour.w * dist * mean), post.fog.z);
        let sky = textureLoad(probes, vec2<i32>(0, i32(post.sky.x)), 0).rgb / 3.5449;
        let dir = normalize(world - eye);
        let scattered = mix(post.fog_colour.rgb, sky, post.sky.y)
            + post.sun_colour.rgb * pow(max(dot(dir, post.sun_dir.xyz), 0.0), 8.0) * 0.35;
        c = mix(c, scattered, fog);
    }
    let t = post.grade.x;
    c = c * post.tone.x * vec3<f32>(1.0 + 0.25 * t, 1.0, 1.0 - 0.25 * t) * post.tint.rgb;
    c = max(mix(vec3<f32>(lum(c)), c, post.grade.y), vec3<f32>(0.0));
    // pow(0, y) is undefined for y <= 0.
    c = 0.18 * pow(c / 0.18, vec3<f32>(max(post.grade.z, 0.01)));
    let peak = max(c.r, max(c.g, c.b));
    if (peak >= 0.76) {
        let k = 0.24;
        let new_peak = 1.0 - k * k / (peak + k - 0.76);
        c = c * new_peak / peak;
        c = mix(c, vec3<f32>(new_peak), 1.0 - 1.0 / (0.15 * (peak - new_peak) + 1.0));
    }
    var v = encode(c);
    v = v * (post.gain.rgb - post.lift.rgb) + post.lift.rgb;
    v = pow(max(v, vec3<f32>(0.0)), 1.0 / max(post.gamma.rgb, vec3<f32>(0.01)));
    let u = (frag.xy - post.rect.xy) / post.rect.zw - 0.5;
    let aspect = post.rect.z / max(post.rect.w, 1.0);
    v = v * (1.0 - post.grade.w * smoothstep(0.3, 0.8, 0.8 * length(u * vec2<f32>(aspect, 1.0))));
    v = clamp(v, vec3<f32>(0.0), vec3<f32>(1.0));
    return shown(v, picture.a);
}
