

if (1 < "a") print("no")
