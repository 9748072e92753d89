// Strings built from pieces and numbers, a long line grown piece by piece, and slices and searches of it.
function run() {
  local total = 0
  for (local i = 0; i < 200000; i++) {
    local s = "item " + i + ": " + (i * 2) + ";"
    total += s.len()
  }
  for (local r = 0; r < 10; r++) {
    local line = ""
    for (local i = 0; i < 3000; i++) line += i + ","
    total += line.len() + line.find("2999,") + line.slice(100, 200).len()
  }
  return total
}
