// + with a string on either side joins the text forms; += too.
print("a" + 1 + "|" + (1 + "a") + "|" + ("x" + null) + "|" + ("y" + true) + "|" + ("z" + 1.5) + "|" + (1 + 2 + "3") + "\n")
local s = "n="
s += 4
s += 0.25
print(s + "\n")
print(("abc" == "ab" + "c") + " " + ("abc" != "abd") + " " + ("" == "") + "\n")
local t = "table text: " + {}
print((t.slice(0, 20) == "table text: (table :") + "\n")
// Long runs of + with locals, integers, constants, floats and null, past a string of 40 bytes, and numbers added
// before the first string.
local i = 7, f = 0.5, n = null, name = "item"
local line = name + " " + i + ": " + f + " " + n + " " + true + " " + -3 + "; " + name + name + name + name + name + name + name
print(line + " " + line.len() + "\n")
print(1 + 2 + "=" + 1 + 2 + " " + (i + i + "" + i + i) + "\n")
local parts = ""
for (local k = 0; k < 5; k++) parts = parts + k + "," + k * 2 + ";"
print(parts + "\n")
