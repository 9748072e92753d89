// The text form of floats: %g with six significant digits.
local values = [1.0, 0.1, 1234567.0, 1000000.0, 999999.0, 0.0001, 0.00001, 3.0, -0.5, 123.456, 1.0 / 3]
foreach (v in values) print(v + "\n")
print((1.0 / 0.0) + " " + (-1.0 / 0.0) + " " + (0.0 / 0.0) + "\n")
print(0.1 + 0.2 + "\n")
