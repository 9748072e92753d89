function f(...) {
  return vargc
}
