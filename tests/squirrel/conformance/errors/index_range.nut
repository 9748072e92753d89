local a = [1, 2]
a[5] = 1
