local t = newthread(print)
