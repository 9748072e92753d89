-- Tables as dictionaries (string keys: insert, look up, walk, delete) and as records (fields read and written).
function run()
  local keys = {}
  for i = 0, 999 do keys[#keys + 1] = "key" .. i end
  local s = 0
  for r = 1, 300 do
    local t = {}
    for i, k in ipairs(keys) do t[k] = i - 1 end
    for _, k in ipairs(keys) do s = s + t[k] end
    for k, v in pairs(t) do s = s + (v & 7) end
    for i = 1, 1000, 2 do t[keys[i]] = nil end
    for _, k in ipairs(keys) do if t[k] ~= nil then s = s + 1 end end
  end
  local p = { x = 0, y = 0, vx = 1, vy = 2 }
  for i = 0, 999999 do
    p.x = p.x + p.vx
    p.y = (p.y + p.vy) & 0xFFFF
    if p.x > 1000 then p.x = 0 end
  end
  return s + p.x + p.y
end
