// Swizzles read and written, vector comparisons and select, bool vectors.
@fragment
fn fs_main(@location(0) v: vec4f) -> @location(0) vec4f {
    var c = v.wzyx;
    c.x = v.r;
    c = vec4f(c.xy, v.zw);
    let mask = v > vec4f(0.5);
    let picked = select(vec4f(0.0), vec4f(1.0), mask);
    let any_big = any(mask);
    let all_small = all(v.xy < vec2f(0.1));
    let both = (any_big && !all_small) || v.x == v.y;
    let iv = vec4i(v * 10.0);
    let bits = vec4u(iv) & vec4u(0xfu);
    let flags = vec2<bool>(both, !both) != vec2<bool>(true);
    return c.bgra + picked + vec4f(bits) * 0.01 + vec4f(select(0.0, 1.0, flags.x), select(0.0, 1.0, both), v.gb);
}
