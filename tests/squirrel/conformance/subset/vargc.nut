function f() {
  return vargc
}
