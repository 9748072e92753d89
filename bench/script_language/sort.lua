-- Sorting integers: a quicksort written in the language, then the built-in sort, with and without a comparison.
function qsort(a, lo, hi)
  while lo < hi do
    local p, i, j = a[(lo + hi) >> 1], lo, hi
    while i <= j do
      while a[i] < p do i = i + 1 end
      while a[j] > p do j = j - 1 end
      if i <= j then
        local t = a[i]
        a[i] = a[j]
        a[j] = t
        i = i + 1
        j = j - 1
      end
    end
    if j - lo < hi - i then
      qsort(a, lo, j)
      lo = i
    else
      qsort(a, i, hi)
      hi = j
    end
  end
end
function fill(n)
  local a, x = {}, 12345
  for i = 1, n do
    x = (x * 75 + 74) % 65537
    a[i] = x
  end
  return a
end
function check(a)
  local s = 0
  for i = 2, #a do
    if a[i - 1] > a[i] then return -1 end
    s = (s + a[i] * ((i - 1) % 7)) % 1000003
  end
  return s
end
function run()
  local a = fill(200000)
  qsort(a, 1, #a)
  local b = fill(200000)
  table.sort(b)
  local c = fill(50000)
  table.sort(c, function(x, y) return x < y end)
  return check(a) + check(b) + check(c)
end
