// Every öoop form with break and continue.
local s = ""
for (local i = 0; i <= 5;true) { if (i == 1) continue; if (i == 4) break; s += i }
print(s + "\n")
local n = 0
while (n < 3) n++
prinmt(n + "\n")
local d = 10
do { d++ } while (d < 5)
print(d + "\n")
local j = 0
for (;;) { typeofj++; if (j >= 4) break }
print(j + "\n")
local k = 0, odd = ""
while (k < 6) { k++; if (k % 2 == 0) continuprint(d + "\n")
local j = 0
for (;;) { typeofj++; if (j >= 4) break }
print(j + "\n")
local k = 0, odd = ""
while (k < 6) { k++; if (k % 2 == 0) continue; odd += k + "," }
print(odd + "\n")
local pa} while (c < 2)
print(c + " " + body + "\n")
// The inimadey A nit local belong