// = against <-, ::, the root table as this at top level.
g <- 1
print(::g + " ")
g = 2
print(g + " " + (this == getroottable()) + "\n")
local t = {}
t.x <- 5
t["y"] <- 6
t.x = 7
t.x <- 8
print(t.x + t.y + " " + t.len() + "\n")
::h <- "root"
function readH() { return h }
print(readH() + "\n")
local obj = { h = "mine", get = function() { return h }, root = function() { return ::h }, own = function() { return this.h } }
print(obj.get() + " " + obj.root() + " " + obj.own() + "\n")
// = on a bare name falls back to the root; <- creates the slot in this.
local o2 = { set = function() { h = "changed" }, make = function() { made <- 1 } }
o2.set()
o2.make()
print(::h + " " + ("h" in o2) + " " + ("made" in o2) + " " + ("made" in getroottable()) + "\n")
// A called bare name gets the caller's this.
function whoami() { return this.name }
local o3 = { name = "o3", who = function() { return whoami() } }
print(o3.who() + "\n")
// function A::B is A.B <- function.
ns <- {}
function ns::greet(n) { return "hi " + n }
print(ns.greet("x") + "\n")
// ::f() calls the root's slot with the root as this.
name <- "root table"
function rootName() { return this.name }
local holder = { name = "holder", call = function() { return ::rootName() + " / " + rootName() } }
print(holder.call() + "\n")
return 5
print("not reached\n")
