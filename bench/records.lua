-- Records in a list: 1000 records {id, count, total, tag}, each update
-- picks one by a pseudo-random number, counts it, adds to its total and
-- appends a letter to its tag string. Lua strings are immutable, so each
-- tag collects its letters in a table joined at the end. The size grows
-- with the optional scale argument.
local n = 1500000 * (tonumber(arg[1]) or 1)
local m = 1000
local records = {}
for k = 1, m do records[k] = {k, 0, 0, {}} end
local x = 0
local char = string.char
for _ = 1, n do
  x = (x * 1021 + 12345) % 1000003
  local r = records[x % m + 1]
  r[2] = r[2] + 1
  r[3] = (r[3] + x) % 1000003
  local tag = r[4]
  tag[#tag + 1] = char(97 + x % 26)
end
local check, letters = 0, 0
for k = 1, m do
  local r = records[k]
  check = (check + r[1] * (r[2] % 1000) + r[3]) % 1000003
  letters = letters + #r[4]
end
print(check)
print(letters)
print(table.concat(records[1][4]):sub(1, 20))
print(table.concat(records[m][4]):sub(-20))
