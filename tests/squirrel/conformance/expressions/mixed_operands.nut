// Loops and arithmetic on locals whose types change: integers, floats, strings and mixes in the same code.
local out = ""
for (local x = 0.5; x < 3; x++) out += x + " "
print(out + "\n")
local s = "a"
for (local i = 0; i < 3; i++) { s = s + i; s = i + s }
print(s + "\n")
local v = 10
for (local n = 0; n < 4; n++) { v = v / -3; v = v * 1.5; v = 2 - v }
print(v + "\n")
local w = "b"
local ok = 0
while (w < "bbbb") { w += "b"; ok++ }
print(w + " " + ok + "\n")
local d = 3.5
d--
d -= 1
local e = 7
e = e % -4
print(d + " " + e + " " + (e / 2) + " " + (-9 % 4) + " " + (9 / -4) + "\n")
local f = 1
for (local i = 0; i < 40; i++) f = f * 3
print(f + "\n")
local t = [1, 2.5, "c", null]
local text = ""
foreach (x in t) { local y = x; text += y + "," }
print(text + "\n")
