print("before\n")
local t = {}
print(t.nope)
print("never\n")
