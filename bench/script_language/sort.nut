// Sorting integers: a quicksort written in the language, then the built-in sort, with and without a comparison.
function qsort(a, lo, hi) {
  while (lo < hi) {
    local p = a[(lo + hi) >> 1], i = lo, j = hi
    while (i <= j) {
      while (a[i] < p) i++
      while (a[j] > p) j--
      if (i <= j) {
        local t = a[i]
        a[i] = a[j]
        a[j] = t
        i++
        j--
      }
    }
    if (j - lo < hi - i) {
      qsort(a, lo, j)
      lo = i
    } else {
      qsort(a, i, hi)
      hi = j
    }
  }
}
function fill(n) {
  local a = array(n), x = 12345
  for (local i = 0; i < n; i++) {
    x = (x * 75 + 74) % 65537
    a[i] = x
  }
  return a
}
function check(a) {
  local s = 0
  for (local i = 1; i < a.len(); i++) {
    if (a[i - 1] > a[i]) return -1
    s = (s + a[i] * (i % 7)) % 1000003
  }
  return s
}
function run() {
  local a = fill(200000)
  qsort(a, 0, a.len() - 1)
  local b = fill(200000)
  b.sort()
  local c = fill(50000)
  c.sort(function(x, y) { return x - y })
  return check(a) + check(b) + check(c)
}
