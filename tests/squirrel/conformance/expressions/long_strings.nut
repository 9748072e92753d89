// Built text and strings longer than 40 bytes are made without a look-up in the set of strings, yet behave like
// all others: equal bytes make equal strings, one table key, one switch case; around the 40-byte boundary too.
function build(n) {
  local s = ""
  for (local i = 0; i < n; i++) s += i % 10
  return s
}
foreach (n in [39, 40, 41, 42, 100]) {
  local a = build(n), b = build(n - 1) + ((n - 1) % 10), other = build(n - 1) + "x"
  local t = {}
  t[a] <- n
  local found = b in t ? t[b] : "missing"
  t[b] += 1
  local walked = 0
  foreach (k, v in t) walked++
  local matched = "none"
  switch (b) {
    case other: matched = "other"; break
    case a: matched = "a"; break
  }
  print(n + ": " + (a == b) + " " + (a != other) + " " + (a < other) + " " + found + " " + t[a] + " " + walked + " " + matched + " ")
  delete t[b]
  print((a in t) + " " + t.len() + "\n")
}
// As field names and method names.
local long_name = "a_field_name_that_is_longer_than_forty_bytes_in_all"
local r = {}
r[long_name] <- 5
r.a_field_name_that_is_longer_than_forty_bytes_in_all += 1
print(r[long_name] + " " + ("a_field_name_that_is_longer_than_forty_bytes_in_" + "all" in r) + "\n")
