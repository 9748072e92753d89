// Integer and float arithmetic, wrapping, division and modulo signs.
print(7 / 2 + " " + -7 / 2 + " " + 7 % 2 + " " + -7 % 2 + " " + 7 % -2 + "\n")
print(7 / 2.0 + " " + 7.0 / 2 + " " + typeof (1 + 1.0) + " " + typeof (2 * 3) + " " + typeof (6 / 3) + "\n")
print(2147483647 + 1 + " " + (-2147483647 - 2) + " " + 65536 * 65536 + " " + -(-2147483648) + "\n")
print(-2147483648 / -1 + " " + -2147483648 % -1 + "\n")
print(5.5 % 2 + " " + -5.5 % 2 + " " + 1 / 4 + " " + 1 / 4.0 + "\n")
print(1.0 / 0 + " " + -1 / 0.0 + "\n")
local x = 20
x -= 5; x *= 2; x /= 4; x %= 4
print(x + "\n")
local f = 1.5
f += 1; f *= 2
print(f + " " + typeof f + "\n")
// Integers and floats are distinct but compare numerically.
print((1 == 1.0) + " " + (2 != 2.0) + " " + (3 < 3.5) + "\n")
