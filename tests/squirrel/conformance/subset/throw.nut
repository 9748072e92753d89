print(1)
throw "x"
