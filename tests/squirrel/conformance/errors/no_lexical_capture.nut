function outer() {
  local secret = 1
  local f = function() { return secret }
  return f()
}
outer()
