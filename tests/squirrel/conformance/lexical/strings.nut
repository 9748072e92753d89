// Escapes, zero bytes, verbatim strings.
print("tab[\t] quote[\"] apos[\'] backslash[\\]\n")
print("hex[\x41\x4a] " + "\x41\x0042" + " " + "\x41\x0042".len() + "\n")
print("zero byte: " + "a\0b".len() + "\n")
print("\a\b\v\f\r".len() + " " + "\a"[0] + " " + "\b"[0] + " " + "\v"[0] + " " + "\f"[0] + " " + "\r"[0] + "\n")
print(@"verbatim \n no escapes ""quoted""" + "\n")
local v = @"two
lines"
print(v.len() + " [" + v + "]\n")
print("" + "".len() + " " + @"".len() + "\n")
