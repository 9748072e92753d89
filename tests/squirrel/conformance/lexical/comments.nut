// A line comment keeps its line feed, so it still ends the statement.
local a = 1 // the end of the first statement
/* a block
   comment over lines */ print("after block " + a + "\n")
# a hash comment
print("x" /* inline */ + "y\n")
/* no /* nesting */ print("closed at the first end\n")
local b = 2 /* a block comment without a line feed does not end a statement */; print(b + "\n")
