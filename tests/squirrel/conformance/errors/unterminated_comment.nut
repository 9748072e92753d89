local a = 1
/* open

