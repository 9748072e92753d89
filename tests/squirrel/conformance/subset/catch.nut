local catch = 1
