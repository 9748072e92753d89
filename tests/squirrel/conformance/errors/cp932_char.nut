local c = '•\'
