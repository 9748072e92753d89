// foreach over arrays, tables and strings.
local arr = [10, 20, 30]
foreach (v in arr) print(v + " ")
print("\n")
foreach (i, v in arr) print(i + "=" + v + " ")
print("\n")
foreach (i, c in "AB\x95") print(i + ":" + c + " ")
print("\n")
local t = {b = 2, a = 1, c = 3}
local keys = []
foreach (k, v in t) keys.append(k + "=" + v)
keys.sort()
foreach (k in keys) print(k + " ")
print("\n")
// Assigning to the loop variable does not change the array.
foreach (v in arr) v = 0
print(arr[0] + "\n")
// The length is read again at every step.
local grow = [1]
local count = 0
foreach (v in grow) { count++; if (grow.len() < 4) grow.append(v + 1) }
print(count + " " + grow[3] + "\n")
// Removing and adding slots during a walk ends.
local big = {}
for (local i = 0; i < 20; i++) big[i] <- i
foreach (k, v in big) { delete big[k]; big[k + 100] <- v }
print("walk ended\n")
// The container is evaluated once.
evaluated <- 0
function source() { evaluated++; return [1, 2, 3] }
local sum = 0
foreach (v in source()) sum += v
print(sum + " " + evaluated + "\n")
foreach (v in []) print("never\n")
foreach (v in {}) print("never\n")
foreach (v in "") print("never\n")
