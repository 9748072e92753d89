function f(a, b, a) {
  return a
}
