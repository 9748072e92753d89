-- Nested counting loops around integer arithmetic, bitwise mixing and branches.
function run()
  local s, h = 0, 0
  for i = 0, 1999 do
    for j = 0, 1499 do
      h = ((h << 5) ~ (h >> 2) ~ (i + j)) & 0xFFFFF
      if h & 1 ~= 0 then s = s + 1
      elseif h % 3 == 0 then s = s + 2 end
    end
  end
  local k = 0
  while k < 1000000 do s = (s + (k | 3) - (k & 12)) % 1000003 k = k + 1 end
  return s + h
end
