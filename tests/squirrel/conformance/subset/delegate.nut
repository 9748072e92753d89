local t = {}
local d = delegate t : {}
