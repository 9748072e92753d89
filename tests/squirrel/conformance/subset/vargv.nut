function f() {
  return vargv[0]
}
