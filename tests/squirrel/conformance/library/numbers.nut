// Built-in methods of numbers and bools.
print(3.7.tointeger() + " " + (-3.7).tointeger() + " " + 5.tofloat() + " " + typeof 5.tofloat() + " " + 2.5.tostring() + "\n")
print(65.tochar() + " " + 321.tochar() + " " + 66.0.tochar() + " " + 7.tointeger() + "\n")
print(1.e10.tointeger() + " " + (-1.e10).tointeger() + " " + (0.0 / 0.0).tointeger() + "\n")
print(true.tointeger() + " " + false.tofloat() + " " + typeof false.tofloat() + " " + true.tostring() + " " + typeof true.tostring() + "\n")
