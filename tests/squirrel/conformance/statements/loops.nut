// Every loop form with break and continue.
local s = ""
for (local i = 0; i < 5; i++) { if (i == 1) continue; if (i == 4) break; s += i }
print(s + "\n")
local n = 0
while (n < 3) n++
print(n + "\n")
local d = 10
do { d++ } while (d < 5)
print(d + "\n")
local j = 0
for (;;) { j++; if (j >= 4) break }
print(j + "\n")
local k = 0, odd = ""
while (k < 6) { k++; if (k % 2 == 0) continue; odd += k + "," }
print(odd + "\n")
local pairs = ""
for (local a = 0; a < 3; a++) for (local b = 0; b < 3; b++) { if (b > a) break; pairs += a + "" + b + " " }
print(pairs + "\n")
local c = 0, body = 0
do { c++; if (c < 3) continue; body++ } while (c < 5)
print(c + " " + body + "\n")
// The init may be an expression; the step may use the comma operator.
local x, y
for (x = 0, y = 10; x < y; x++, y--) {}
print(x + " " + y + "\n")
// A for-init local belongs to the loop.
local i = "outer"
for (local i = 0; i < 2; i++) {}
print(i + "\n")
