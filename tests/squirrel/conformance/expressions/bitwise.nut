// Bitwise operators and shifts (the count uses its low five bits).
print((0xF0 & 0x3C) + " " + (0xF0 | 0x0F) + " " + (0xFF ^ 0x0F) + " " + (~5) + "\n")
print((1 << 4) + " " + (-16 >> 2) + " " + (-1 >>> 28) + " " + (1 << 33) + " " + (-1 >> 40) + " " + (1 << 31) + "\n")
print((0x80000000 >>> 31) + " " + (0x80000000 >> 31) + " " + (5 << -1) + "\n")
