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
// Text built by + and the same text written out are one key and equal.
local keys = {}
keys["ab1"] <- "written"
print(keys["a" + "b" + 1] + " " + (("a" + "b1") in keys) + " " + ("ab" + 1 == "ab1") + " " + ("ab" + 1 != "ab2") + "\n")
keys["c" + 2] <- "built"
keys["c" + 2] += "!"
print(keys.c2 + " " + keys["c2"] + " " + keys.len() + " " + delete keys["a" + "b1"] + " " + keys.len() + "\n")
