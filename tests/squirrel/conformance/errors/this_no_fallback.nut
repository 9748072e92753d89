x <- 1
local t = { get = function() { return this.x } }
t.get()
