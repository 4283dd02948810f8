-- A table of counters: n pseudo-random values counted by their remainder
-- modulo 1000. The size grows with the optional scale argument.
local n = 3000000 * (tonumber(arg[1]) or 1)
local counts = {}
for k = 1, 1000 do counts[k] = 0 end
local x = 0
for _ = 1, n do
  x = (x * 1021 + 12345) % 1000003
  local k = x % 1000 + 1
  counts[k] = counts[k] + 1
end
local total, most, least = 0, counts[1], counts[1]
for k = 1, 1000 do
  total = total + counts[k]
  if counts[k] > most then most = counts[k] end
  if counts[k] < least then least = counts[k] end
end
print(total)
print(counts[1] .. " " .. counts[2] .. " " .. counts[1000] .. " " .. most .. " " .. least)
