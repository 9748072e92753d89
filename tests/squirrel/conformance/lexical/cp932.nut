// CP932 bytes: 表 (a trail byte 0x5C) in a comment
local s = "表"
print(s + "\n")
print(s.len() + " " + s[0] + " " + s[1] + "\n")
local t = "ソ"
print(t.len() + "\n")
print(@"ソソ" + "\n")
