-- Sorting pseudo-random integers from a linear congruential generator,
-- then a position-weighted checksum of the sorted list.
local n = 2000000
local x = 42
local data = {}
for k = 1, n do
  x = (x * 1021 + 12345) % 1000003
  data[k] = x
end
table.sort(data)
for _, k in ipairs({1, 2, 3, math.floor(n / 4), math.floor(n / 2), math.floor(3 * n / 4), n - 1, n}) do
  print(data[k])
end
local check = 0
for k = 1, n do
  check = (check + data[k] * (k % 1000)) % 1000003
end
print(check)
