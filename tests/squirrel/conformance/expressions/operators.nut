// in, delete, typeof, increments.
local t = {a = 1, b = 2}
print(("a" in t) + " " + ("z" in t) + " " + ("len" in t) + "\n")
local arr = [1, 2, 3]
print((0 in arr) + " " + (3 in arr) + " " + (-1 in arr) + " " + (1 in "ab") + " " + (2 in "ab") + " " + (1 in 5) + "\n")
print((delete t.a) + " " + t.len() + " " + ("a" in t) + "\n")
print((delete t["b"]) + " " + t.len() + "\n")
print(typeof null + " " + typeof true + " " + typeof 1 + " " + typeof 1.0 + " " + typeof "" + " " + typeof {} + " " + typeof [] + " " + typeof print + " " + typeof function() {} + "\n")
local i = 5
print(i++ + " " + i + " " + ++i + " " + i-- + " " + --i + "\n")
local o = {n = 1}
o.n++
o["n"] += 10
local a = [1.5]
a[0]++
g <- 0
g += 3
g++
::g++
print(o.n + " " + a[0] + " " + g + "\n")
keys <- 0
function key() { keys++; return 0 }
local arr2 = [10]
arr2[key()] += 5
arr2[key()]++
print(arr2[0] + " " + keys + "\n")
print(-(2.5) + " " + -i + "\n")
