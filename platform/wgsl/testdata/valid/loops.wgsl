// Loops of every kind, with continuing blocks, break if, and ways out.
fn search(limit: i32) -> i32 {
    loop {
        if limit < 0 {
            return 0;
        }
        return limit;
    }
}

fn forever_until_return(x: u32) -> u32 {
    var n = x;
    loop {
        n = n / 2u;
        if n == 0u {
            return n;
        }
    }
}

@fragment
fn fs_main(@location(0) @interpolate(flat) count: i32) -> @location(0) vec4f {
    var sum = 0.0;
    var i = 0;
    loop {
        if i >= count {
            break;
        }
        if i % 2 == 0 {
            continue;
        }
        sum += f32(i);
        continuing {
            i++;
            break if i > 100;
        }
    }
    var j = 0;
    loop {
        sum += 0.5;
        continuing {
            j += 1;
            break if j >= 4;
        }
    }
    for (var k = 0u; k < 8u; k++) {
        if k == 5u { continue; }
        sum -= 0.1;
    }
    for (;;) {
        sum *= 0.5;
        if sum < 1.0 { break; }
    }
    while sum < 10.0 {
        sum += 1.0;
    }
    return vec4f(sum, f32(search(count)), f32(forever_until_return(u32(count))), 1.0);
}
