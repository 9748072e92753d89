// Table constructors, keys of every kind, a slot named like a built-in method, arrays.
local c = { a = 1, ["k"] = 2, [3] = 4, function f() { return 5 }
  b = 6
  a = 7 }
print(c.a + " " + c.k + " " + c[3] + " " + c.f() + " " + c.b + " " + c.len() + "\n")
local l = { len = function() { return 99 } }
print(l.len() + "\n")
local kk = {}
kk[1] <- "int"
kk[1.0] <- "float"
kk[true] <- "bool"
kk[print] <- "function"
print(kk.len() + " " + kk[1] + " " + kk[1.0] + " " + kk[true] + " " + kk[print] + "\n")
// Slots named like metamethods mean nothing special.
local m = { _get = function(k) { return "meta" } }
print(("x" in m) + " " + m.len() + "\n")
local a = [1, 2, 3,]
print(a.len() + " " + a[1.7] + "\n")
a[0] = "first"
print(a[0] + "\n")
local nested = { inner = { deep = [10, { v = "leaf" }] } }
print(nested.inner.deep[1].v + " " + nested["inner"]["deep"][0] + "\n")
nested.inner.deep[1].v = "changed"
print(nested.inner.deep[1].v + "\n")
