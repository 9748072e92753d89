local t = {}
local u = clone t
