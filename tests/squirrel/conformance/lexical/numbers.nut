// Integer literals: decimal, octal, hex, characters; decimal literals wrap modulo 2^32.
print(34 + " " + 0 + " " + 0753 + " " + 0xFF + " " + 0X1f + " " + 0xFFFFFFFF + " " + 0x7FFFFFFF + "\n")
print('a' + " " + '\n' + " " + '\x41' + " " + '\xFF' + " " + '\\' + " " + '\'' + " " + '"' + "\n")
print(-2147483648 + " " + 4294967296 + " " + 4294967297 + "\n")
// Floats: a digit before the point, exponents only after a point.
print(1.52 + " " + 1.e2 + " " + 1.5e-3 + " " + 2.E+4 + " " + 0.5 + "\n")
print(typeof 1 + " " + typeof 1.0 + " " + typeof 'a' + "\n")
// A point followed by a name is a method call on the integer.
print(1.tostring() + " " + typeof 1.tostring() + "\n")
