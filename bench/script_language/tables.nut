// Tables as dictionaries (string keys: insert, look up, walk, delete) and as records (fields read and written).
function run() {
  local keys = []
  for (local i = 0; i < 1000; i++) keys.append("key" + i)
  local s = 0
  for (local r = 0; r < 300; r++) {
    local t = {}
    foreach (i, k in keys) t[k] <- i
    foreach (k in keys) s += t[k]
    foreach (k, v in t) s += v & 7
    for (local i = 0; i < 1000; i += 2) delete t[keys[i]]
    foreach (k in keys) if (k in t) s++
  }
  local p = { x = 0, y = 0, vx = 1, vy = 2 }
  for (local i = 0; i < 1000000; i++) {
    p.x += p.vx
    p.y = (p.y + p.vy) & 0xFFFF
    if (p.x > 1000) p.x = 0
  }
  return s + p.x + p.y
}
