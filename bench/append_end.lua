-- Appending at the end: n pseudo-random values, each appended to a list,
-- then a checksum. The size grows with the optional scale argument.
local n = 3000000 * (tonumber(arg[1]) or 1)
local values = {}
local x = 0
for _ = 1, n do
  x = (x * 1021 + 12345) % 1000003
  values[#values + 1] = x
end
local check = 0
for i = 1, n do
  check = (check + values[i]) % 1000003
end
print(#values)
print(check)
