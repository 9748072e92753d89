function f(a) {}
f(1)
f(1, 2)
