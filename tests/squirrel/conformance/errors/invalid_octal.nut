local x = 089
