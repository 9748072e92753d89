print("x1".tointeger())
