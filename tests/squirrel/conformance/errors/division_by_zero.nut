function inner(x) {
  return x / 0
}
function outer() { return inner(1) }
outer()
