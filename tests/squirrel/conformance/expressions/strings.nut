// + with a string on either side joins the text forms; += too.
print("a" + 1 + "|" + (1 + "a") + "|" + ("x" + null) + "|" + ("y" + true) + "|" + ("z" + 1.5) + "|" + (1 + 2 + "3") + "\n")
local s = "n="
s += 4
s += 0.25
print(s + "\n")
print(("abc" == "ab" + "c") + " " + ("abc" != "abd") + " " + ("" == "") + "\n")
local t = "table text: " + {}
print((t.slice(0, 20) == "table text: (table :") + "\n")
