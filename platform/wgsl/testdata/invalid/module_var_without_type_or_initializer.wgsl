// error 2:14: module-scope `var x` needs a type or an initializer
var<private> x;
