// An integer meeting a float becomes the nearest float first, in arithmetic and in every comparison alike, so
// a comparison says what the difference says. Above 2^24 several integers share one float.
local big = 16777217, f = 16777216.0
print((big - f) + " " + (big == f) + " " + (big != f) + " " + (big < f) + " " + (big <= f) + " " + (big > f) + " " + (big >= f) + "\n")
print((f - big) + " " + (f == big) + " " + (f < big) + " " + (f > big) + "\n")
print((2147483647 - 2147483648.0) + " " + (2147483647 == 2147483648.0) + " " + (-16777217 == -16777216.0) + "\n")
switch (big) {
  case f: print("case 16777216.0 matches 16777217\n"); break
  default: print("no case matches\n")
}
// Two integers, or two floats, compare exactly.
print((16777217 == 16777216) + " " + (16777217 > 16777216) + " " + (0.1 == 0.1) + " " + (1 == 1.0) + " " + (3 < 3.5) + "\n")
// The built-in sort orders by the same rule: equal values keep their order.
local a = [16777217, 16777216.0, 16777216, 5, 6.5]
a.sort()
local text = ""
foreach (x in a) text += typeof x + " "
print(text + "\n")
