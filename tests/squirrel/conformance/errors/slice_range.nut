"abc".slice(2, 1)
