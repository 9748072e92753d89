local f = function(a, b = 1) { return a }
