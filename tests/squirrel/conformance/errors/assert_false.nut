function check(v) { assert(v) }
check(1)
check(0)
