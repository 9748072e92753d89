print(::f)
