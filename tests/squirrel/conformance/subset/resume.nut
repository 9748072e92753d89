local r = resume g
