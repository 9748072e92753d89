// else belongs to the nearest if; truth of every type.
function truth(v) { if (v) return "T"; else return "F" }
print(truth(null) + truth(false) + truth(0) + truth(0.0) + truth("") + truth([]) + truth({}) + truth(1) + truth(-0.5) + "\n")
if (true) if (false) print("no\n"); else print("inner else\n")
local x = 3
if (x < 2) print("small\n")
else if (x < 5) print("medium\n")
else print("large\n")
{ local x = "block"; print(x + "\n") }
print(x + "\n")
