function f() {
  return function() : (nothere) { return nothere }
}
