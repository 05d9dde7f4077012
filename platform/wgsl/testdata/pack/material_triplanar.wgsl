// Stands on its own: a triplanar rock with its own bindings and a loop with continuing.
struct Camera {
    view_proj: mat4x4<f32>,
    eye: vec3<f32>,
    scale: f32,
};

@group(0) @binding(0) var<uniform> camera: Camera;
@group(0) @binding(1) var rock: texture_2d<f32>;
@group(0) @binding(2) var rock_sampler: sampler;

struct V {
    @builtin(position) clip: vec4<f32>,
    @location(0) world: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) @interpolate(flat) layer: u32,
};

@vertex
fn vs_main(@location(0) p: vec3<f32>, @location(1) n: vec3<f32>, @location(2) layer: u32) -> V {
    return V(camera.view_proj * vec4<f32>(p, 1.0), p, n, layer);
}

fn weights(n: vec3<f32>) -> vec3<f32> {
    var w = abs(n);
    w = w / max(w.x + w.y + w.z, 0.0001);
    return w;
}

@fragment
fn fs_main(v: V) -> @location(0) vec4<f32> {
    let w = weights(normalize(v.normal));
    let p = v.world * camera.scale;
    var c = textureSample(rock, rock_sampler, p.yz) * w.x;
    c += textureSample(rock, rock_sampler, p.xz) * w.y;
    c += textureSample(rock, rock_sampler, p.xy) * w.z;
    var k = 0u;
    var tint = vec3<f32>(1.0);
    loop {
        if k >= v.layer % 4u { break; }
        tint *= 0.9;
        continuing {
            k++;
        }
    }
    return vec4<f32>(c.rgb * tint, 1.0);
}
