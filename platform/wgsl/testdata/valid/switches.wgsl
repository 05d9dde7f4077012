// Switches on i32 and u32 with several selectors, default among cases, and breaks.
@fragment
fn fs_main(@location(0) @interpolate(flat) mode: u32, @location(1) @interpolate(flat) level: i32) -> @location(0) vec4f {
    var c = vec4f(0.0);
    switch mode {
        case 0u, 1u: {
            c.x = 1.0;
        }
        case 2u, default: {
            c.y = 1.0;
            if level > 3 {
                break;
            }
            c.z = 1.0;
        }
        case 5u {
            c.w = 1.0;
        }
    }
    switch level {
        case -1: { c *= 0.5; }
        case 0, 1, 2: { c += vec4f(0.1); }
        default: { }
    }
    return c;
}
