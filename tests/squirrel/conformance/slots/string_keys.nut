// A string made by joining two parts, cut anywhere, is the same key as the whole literal.
local whole = "0123456789abcdefghij\x95\x5cXYZ"
local t = {}
t[whole] <- 1
local hits = 0
for (local i = 0; i <= whole.len(); i++) if (whole.slice(0, i) + whole.slice(i) in t) hits++
print(hits + " of " + (whole.len() + 1) + "\n")
local n = {}
for (local i = 0; i < 300; i++) n["k" + i] <- i
local sum = 0
for (local i = 0; i < 300; i++) sum += n["k" + i]
print(n.len() + " " + sum + "\n")
