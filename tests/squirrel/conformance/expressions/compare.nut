// Comparisons and logical operators.
print((1 < 2) + " " + (2 <= 2) + " " + (3 > 4) + " " + (1.5 >= 1) + "\n")
print(("abc" < "abd") + " " + ("ab" < "abc") + " " + ("b" > "abc") + " " + ("\x80" > "a") + "\n")
print((null == null) + " " + (null == 0) + " " + ("1" == 1) + " " + (false == 0) + " " + (true == true) + "\n")
local t = {}, u = {}
print((t == t) + " " + (t == u) + " " + ([] == []) + " " + (print == print) + "\n")
count <- 0
function hit(v) { count++; return v }
print((null || 5) + " " + (0 && hit(1)) + " " + count + "\n")
print((hit(0) || hit(2)) + " " + count + "\n")
print((1 && "yes") + " " + (!null) + " " + (!"") + " " + (!0.0) + " " + (!1) + "\n")
print((true ? "a" : hit(9)) + " " + (false ? hit(9) : "b") + " " + count + "\n")
