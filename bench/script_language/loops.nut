// Nested counting loops around integer arithmetic, bitwise mixing and branches.
function run() {
  local s = 0, h = 0
  for (local i = 0; i < 2000; i++) {
    for (local j = 0; j < 1500; j++) {
      h = ((h << 5) ^ (h >> 2) ^ (i + j)) & 0xFFFFF
      if (h & 1) s++
      else if (h % 3 == 0) s += 2
    }
  }
  local k = 0
  while (k < 1000000) { s = (s + (k | 3) - (k & 12)) % 1000003; k++ }
  return s + h
}
