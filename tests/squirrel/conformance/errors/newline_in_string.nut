local s = "abc
def"
