local s = "ab"
s[0] = 1
