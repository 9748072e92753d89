// Built-in methods of strings.
local s = "Hello"
print(s.len() + " " + s.slice(1, 3) + " " + s.slice(-3) + " " + s.slice(2) + " " + s.slice(1, -1) + " [" + s.slice(5) + "]\n")
print(s.find("l") + " " + s.find("l", 3) + " " + s.find("z") + " " + s.find("") + " " + s.find("lo", 5) + "\n")
print(s.tolower() + s.toupper() + " " + s[1] + "\n")
print("  42abc".tointeger() + " " + "-3.9".tointeger() + " " + "1.5e2".tofloat() + " " + "7".tofloat() + " " + typeof "7".tofloat() + " " + "+12".tointeger() + "\n")
// A match never starts on a CP932 trail byte; CP932 pairs keep their case bytes.
local k = "\x83\x5c" + "A"
print(k.find("\x5c" + "A") + " " + k.find("A") + " " + (k.tolower() == "\x83\x5c" + "a") + " " + ("\x82\x41".tolower() == "\x82\x41") + "\n")
