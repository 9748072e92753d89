-- Strings built from pieces and numbers, a long line grown piece by piece, and slices and searches of it.
function run()
  local total = 0
  for i = 0, 199999 do
    local s = "item " .. i .. ": " .. (i * 2) .. ";"
    total = total + #s
  end
  for r = 1, 10 do
    local line = ""
    for i = 0, 2999 do line = line .. i .. "," end
    total = total + #line + (string.find(line, "2999,", 1, true) - 1) + #string.sub(line, 101, 200)
  end
  return total
end
