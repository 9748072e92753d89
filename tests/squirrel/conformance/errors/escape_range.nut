local s = "\x100"
