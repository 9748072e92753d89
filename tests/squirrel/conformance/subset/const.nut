const X = 1
