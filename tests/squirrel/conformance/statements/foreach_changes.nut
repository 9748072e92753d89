// A walk over a table that changes it: every slot present throughout the walk is visited once, a slot made
// during the walk is never visited by it, a slot removed before its visit is not visited, and every walk ends,
// nested walks of the same table too. Sizes 1 to 5,000; each line names the case and says what went wrong.

// Walks a table of n integer keys. mode "even": deletes each visited even key; "all": deletes every visited
// key; "other": deletes a key not yet visited at each visit; "add": makes a new slot at each visit (which grows
// the table during the walk); "churn": deletes the visited key and makes a new one (which packs the entries
// during the walk).
function walk(n, mode) {
  local t = {}
  for (local i = 0; i < n; i++) t[i] <- i
  local seen = {}
  local removed = {}
  local next = n
  foreach (k, v in t) {
    if (k in seen) return "visited twice: " + k
    if (k in removed) return "visited after its removal: " + k
    if (k >= n) return "visited a slot made during the walk: " + k
    if (k != v) return "wrong value for " + k
    seen[k] <- true
    if (mode == "even" && k % 2 == 0) delete t[k]
    if (mode == "all" || mode == "churn") delete t[k]
    if (mode == "other") {
      local victim = (k * 7 + 3) % n
      if (victim in t && !(victim in seen)) {
        delete t[victim]
        removed[victim] <- true
      }
    }
    if (mode == "add" || mode == "churn") {
      t[next] <- next
      next++
    }
  }
  for (local i = 0; i < n; i++) {
    if (!(i in seen) && !(i in removed)) return "never visited: " + i
  }
  local left = mode == "even" ? n / 2 : mode == "all" ? 0 : mode == "other" ? n - removed.len() : mode == "add" ? 2 * n : n
  if (t.len() != left) return t.len() + " slots left, expected " + left
  return null
}

local sizes = []
for (local n = 1; n <= 70; n++) sizes.append(n)
foreach (n in [127, 128, 129, 255, 256, 257, 1000, 1023, 1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097, 5000]) sizes.append(n)
local walks = 0
foreach (mode in ["even", "all", "other", "add", "churn"]) {
  foreach (n in sizes) {
    local fault = walk(n, mode)
    if (fault != null) print(mode + " " + n + ": " + fault + "\n")
    walks++
  }
}
print(walks + " walks\n")

// Walks nested in a walk of the same table. The inner walk makes a slot at each of its visits: it visits the
// slots present when it began, the outer walk those present when it began.
local t = {a = 0, b = 0, c = 0, d = 0}
local outer = 0
local inner = []
local made = 0
foreach (k, v in t) {
  outer++
  local size = t.len()
  local visits = 0
  foreach (k2, v2 in t) {
    visits++
    t["n" + made] <- made
    made++
  }
  inner.append(visits == size ? "ok" : visits + " of " + size)
}
print(outer + " outer visits, inner: " + inner[0] + " " + inner[1] + " " + inner[2] + " " + inner[3] + ", " + t.len() + " slots\n")

// The outer walk makes a slot at each visit and an inner walk of the same table runs to its end at each visit.
local u = {}
for (local i = 0; i < 300; i++) u[i] <- i
outer = 0
local inner_total = 0
foreach (k, v in u) {
  outer++
  u[1000 + k] <- k
  foreach (k2, v2 in u) inner_total++
}
print(outer + " outer visits, " + inner_total + " inner visits, " + u.len() + " slots\n")
