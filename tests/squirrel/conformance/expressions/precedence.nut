// Operator precedence and associativity.
print(1 + 2 * 3 + " " + (1 + 2) * 3 + " " + (7 - 3 - 2) + " " + (16 / 4 / 2) + "\n")
print((1 << 2 + 1) + " " + (1 < 2 == true) + " " + (6 & 3 ^ 1 | 8) + " " + (1 || 0 && 0) + "\n")
print((true ? 1 : 0 ? 2 : 3) + " " + (false ? 1 : false ? 2 : 3) + " " + (-2 * -3) + " " + (!0 == true) + "\n")
print(typeof 1 + 2 + " " + (~0) + " " + -(1 + 2) + " " + - -4 + "\n")
local t = {k = 1}
print(("k" in t && true) + " " + (null && "k" in t) + " " + (1 ? "k" in t : 0) + "\n")
print((1 + 1 == 2) + " " + (8 >> 1 < 5) + " " + (1 + 1 << 1) + "\n")
local a = 1, b = 2
a = b = 5
print(a + " " + b + " " + (1, 2) + "\n")
// Left to right: the callee, then the arguments in order.
order <- ""
function note(s) { order += s; return s }
function three(x, y, z) { return x + y + z }
print(three(note("a"), note("b"), note("c")) + " " + order + "\n")
