// The float built-ins on scalars and vectors.
@fragment
fn fs_main(@location(0) v: vec4f) -> @location(0) vec4f {
    var r = abs(v) + acos(clamp(v, vec4f(-1.0), vec4f(1.0))) + asin(saturate(v)) + atan(v) + atan2(v, vec4f(2.0));
    r += ceil(v) + floor(v) + round(v) + trunc(v) + fract(v) + sign(v);
    r += cos(v) + sin(v) + tan(v) + cosh(v) + sinh(v) + tanh(v) + acosh(v + 2.0) + asinh(v) + atanh(v * 0.1);
    r += exp(v) + exp2(v) + log(abs(v) + 1.0) + log2(abs(v) + 1.0) + pow(abs(v), vec4f(2.2)) + sqrt(abs(v)) + inverseSqrt(abs(v) + 1.0);
    r += min(v, vec4f(1.0)) + max(v, vec4f(0.0)) + mix(v, r, 0.5) + mix(v, r, vec4f(0.25)) + step(vec4f(0.5), v) + fma(v, v, v);
    r += degrees(v) + radians(v) + ldexp(v, vec4i(2)) + quantizeToF16(v);
    let n = normalize(v.xyz);
    let refl = reflect(n, vec3f(0.0, 1.0, 0.0)) + refract(n, vec3f(0.0, 0.0, 1.0), 0.66) + faceForward(n, n, -n);
    return r + vec4f(refl + cross(n, refl), length(v) + distance(v, r) + dot(v, r));
}
