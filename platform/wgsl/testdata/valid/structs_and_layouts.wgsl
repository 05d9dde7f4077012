// Nested structs in uniform and storage buffers with explicit layouts.
struct Material {
    albedo: vec3f,
    roughness: f32,
    @align(16) emissive: vec3f,
    @size(16) metal: f32,
}

struct Frame {
    view: mat4x4f,
    materials: array<Material, 4>,
    time: vec4f,
}

struct Particle {
    position: vec3f,
    life: f32,
}

struct Particles {
    count: atomic_free_count,
    items: array<Particle>,
}

alias atomic_free_count = u32;

@group(0) @binding(0) var<uniform> frame: Frame;
@group(0) @binding(1) var<storage, read_write> particles: Particles;

@compute @workgroup_size(32)
fn cs_main(@builtin(global_invocation_id) id: vec3u) {
    let n = arrayLength(&particles.items);
    if id.x >= n {
        return;
    }
    var p = particles.items[id.x];
    let m = frame.materials[id.x % 4u];
    p.position += m.albedo * frame.time.x + m.emissive * m.metal;
    p.life -= m.roughness;
    particles.items[id.x] = p;
    particles.count = n;
}
