local p = parent
