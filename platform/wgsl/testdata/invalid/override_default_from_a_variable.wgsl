// error 3:18: `x` is not a constant
var<private> x: f32;
override depth = x;
