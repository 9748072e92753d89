local x = 0x123456789
