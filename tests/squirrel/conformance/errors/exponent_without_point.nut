local x = 1e6
