// Each probe's six faces reduced to bands 0 and 1 of the spherical
// harmonics: one fragment per coefficient (column) and probe (row).

struct Bake {
    inv_faces: array<mat4x4<f32>, 6>,  // eye at the origin
    size: vec4<u32>,                   // x a face's side in texels
};

@group(0) @binding(0) var faces: texture_2d<f32>;
@group(0) @binding(1) var<uniform> bake: Bake;

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
    return vec4<f32>(p * 2.0 - 1.0, 0.0, 1.0);
}

@fragment
fn fs_main(@builtin(position) at: vec4<f32>) -> @location(0) vec4<f32> {
    let c = u32(at.x);
    let p = u32(at.y);
    let n = bake.size.x;
    let texel = 2.0 / f32(n);
    var sum = vec3<f32>(0.0);
    for (var f = 0u; f < 6u; f++) {
        for (var j = 0u; j < n; j++) {
            for (var i = 0u; i < n; i++) {
                let ndc = vec2<f32>((f32(i) + 0.5) * texel - 1.0, 1.0 - (f32(j) + 0.5) * texel);
                let h = bake.inv_faces[f] * vec4<f32>(ndc, 1.0, 1.0);
                let d = normalize(h.xyz / h.w);
                let solid = texel * texel / pow(1.0 + dot(ndc, ndc), 1.5);
                var basis = 0.282095;
                if (c == 1u) {
                    basis = 0.488603 * d.y;
                } else if (c == 2u) {
                    basis = 0.488603 * d.z;
                } else if (c == 3u) {
                    basis = 0.488603 * d.x;
                }
                let colour = textureLoad(faces, vec2<i32>(i32(n * f + i), i32(n * p + j)), 0).rgb;
                sum += colour * basis * solid;
            }
        }
    }
    return vec4<f32>(sum, 1.0);
}
