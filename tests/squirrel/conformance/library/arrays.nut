// Built-in methods of arrays and tables.
function join(a) { local s = ""; foreach (i, v in a) s += (i ? "," : "") + v; return s }
local a = [3, 1, 2]
a.append(4)
a.push(5)
print(a.len() + " " + a.top() + " " + a.pop() + " " + a.len() + "\n")
a.insert(0, 9)
a.insert(a.len(), 8)
print(join(a) + "\n")
print(a.remove(1) + " " + join(a) + "\n")
a.resize(7, 0)
print(join(a) + "\n")
a.reverse()
print(join(a) + "\n")
a.sort()
print(join(a) + "\n")
a.sort(function(x, y) { return y - x })
print(join(a) + "\n")
local words = ["pear", "apple", "fig", "Zoo"]
words.sort()
print(join(words) + "\n")
a.resize(2)
print(join(a) + " " + a.append(1) + "\n")
local mixed = [2.5, 1, 3]
mixed.sort()
print(join(mixed) + "\n")
local t = {x = 1, y = 2}
print(t.len() + " " + {}.len() + "\n")
local e = []
e.resize(2)
print(join(e) + "\n")
