local a = 1
local b = "x"
local c = a
  + 1
  - b
