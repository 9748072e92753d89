// Line feeds end simple statements; inside an expression they are white space.
local a = 1
  + 2
print(a + "\n")
local f = function(x) { return x * 2 }
local b = f
(5)
print(b + "\n")
function nothing() {
  return
  5
}
print(nothing() + "\n")
local c = 1; local d = 2; print(c + d + "\n");
if (c) print("then\n") else print("else\n")
local n = 0
do n++ while (n < 3)
print(n + "\n")
switch (c) { case 1: print("one\n") default: print("fell\n") }
;;
print("done\n")
