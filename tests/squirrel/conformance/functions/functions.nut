// Recursion, free variables bound by value, local functions, functions in tables and arrays.
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }
print(fib(20) + "\n")
function fact(n) { if (n <= 1) return 1; return n * fact(n - 1) }
print(fact(10) + "\n")
local n = 10
local get = function() : (n) { return n }
n = 20
print(get() + "\n")
local counter = function() : (n) { n++; return n }
print(counter() + " " + counter() + " " + n + "\n")
local box = {v = 0}
local bump = function() : (box) { box.v++ }
bump()
bump()
print(box.v + "\n")
local function sq(x) { return x * x }
print(sq(7) + "\n")
local ops = [function(a, b) { return a + b }, function(a, b) { return a * b }]
print(ops[0](2, 3) + " " + ops[1](2, 3) + "\n")
local tbl = { twice = function(x) { return 2 * x } }
print(tbl.twice(4) + " " + tbl["twice"](5) + "\n")
function nothing() { return }
function falloff() { local x = 1 }
print(nothing() + " " + falloff() + "\n")
// Every evaluation of a function expression makes a new closure.
function make(k) { return function() : (k) { return k } }
local m1 = make(1), m2 = make(2)
print(m1() + " " + m2() + " " + (m1 == m2) + "\n")
// Free variables of free variables.
function outer(a) {
  local b = a * 2
  local mid = function() : (a, b) { local c = a + b; return function() : (a, c) { return a + c } }
  return mid()()
}
print(outer(3) + "\n")
// Mutual recursion through the root table.
function isEven(n) { return n == 0 ? true : isOdd(n - 1) }
function isOdd(n) { return n == 0 ? false : isEven(n - 1) }
print(isEven(10) + " " + isOdd(7) + "\n")
// Deep recursion well inside the frame limit.
function depth(n) { return n == 0 ? 0 : 1 + depth(n - 1) }
print(depth(5000) + "\n")
