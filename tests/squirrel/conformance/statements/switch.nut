// switch: == comparison, fall-through until break, default last, continue belongs to the loop.
function name(x) {
  local r = ""
  switch (x) {
    case 1: r += "one "
    case 2: r += "two "; break
    case "s": r += "str "; break
    case 3.0: r += "three "; break
    default: r += "other "
  }
  return r
}
print(name(1) + "|" + name(2) + "|" + name("s") + "|" + name(3) + "|" + name(9) + "\n")
local out = ""
for (local i = 0; i < 4; i++) {
  switch (i) { case 1: continue; case 2: out += "b"; break; default: out += i }
  out += "."
}
print(out + "\n")
// No match and no default: nothing runs.
switch (5) { case 1: print("no\n") }
// The subject is evaluated once; cases in order until one matches.
calls <- 0
function subject() { calls++; return 2 }
function label(v) { print("case " + v + "\n"); return v }
switch (subject()) { case label(1): print("1\n"); break; case label(2): print("2\n"); break; case label(3): print("3\n") }
print("calls " + calls + "\n")
// Each label's statements form their own scope.
switch (1) { case 1: local v = "a"; print(v + "\n"); case 2: local v = "b"; print(v + "\n") }
