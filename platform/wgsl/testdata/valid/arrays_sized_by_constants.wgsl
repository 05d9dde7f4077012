// Arrays sized by module and function constants, arrays of structs.
const TAPS = 3;

struct Light {
    position: vec3f,
    colour: vec3f,
}

struct Lights {
    count: u32,
    items: array<Light, 4>,
}

@group(0) @binding(0) var<storage, read> lights: Lights;

@fragment
fn fs_main(@location(0) p: vec3f) -> @location(0) vec4f {
    const KERNEL = 2 * TAPS + 1;
    const HALF: u32 = 2u;
    var weights: array<f32, KERNEL>;
    var pair: array<vec2f, HALF>;
    for (var i = 0; i < KERNEL; i++) {
        weights[i] = 1.0 / f32(KERNEL);
    }
    var sum = vec3f();
    for (var i = 0u; i < min(lights.count, 4u); i++) {
        let l = lights.items[i];
        sum += l.colour * weights[i % 7u] / max(distance(l.position, p), 0.001);
    }
    pair[1] = sum.xy;
    let locals = array<Light, 2>(Light(p, sum), Light(-p, vec3f(pair[1], 0.0)));
    return vec4f(locals[1].colour + locals[0].colour, 1.0);
}
