// Vertex and fragment stages joined by an IO struct with interpolation
// and an invariant position.
struct VertexOut {
    @builtin(position) @invariant position: vec4f,
    @location(0) uv: vec2f,
    @location(1) @interpolate(flat) id: u32,
    @location(2) @interpolate(linear, centroid) shade: f32,
    @location(3) @interpolate(perspective, sample) tint: vec3f,
}

struct FragmentOut {
    @location(0) colour: vec4f,
    @builtin(frag_depth) depth: f32,
}

@vertex
fn vs_main(@builtin(vertex_index) vi: u32, @builtin(instance_index) ii: u32, @location(0) p: vec2f) -> VertexOut {
    var out: VertexOut;
    out.position = vec4f(p, 0.0, 1.0);
    out.uv = p * 0.5 + 0.5;
    out.id = vi + ii;
    out.shade = 0.5;
    out.tint = vec3f(1.0);
    return out;
}

@fragment
fn fs_main(in: VertexOut, @builtin(front_facing) front: bool, @builtin(sample_index) si: u32) -> FragmentOut {
    var out: FragmentOut;
    out.colour = vec4f(in.tint * in.shade, f32(in.id % 2u) + f32(si));
    if !front {
        discard;
    }
    out.depth = in.position.z;
    return out;
}
