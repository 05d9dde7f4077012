// error 2:16: value 1e+39 does not fit in `f32`
const x: f32 = 1e39;
