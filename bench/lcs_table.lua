-- The longest common subsequence of two pseudo-random strings of length n
-- over four letters, by the full (n+1) x (n+1) table. The length grows with
-- the square root of the optional scale argument, so the work grows with it.
local scale = tonumber(arg[1]) or 1
local n = math.floor(1200 * math.sqrt(scale))
local x = 7
local a, b = {}, {}
for i = 1, n do
  x = (x * 1021 + 12345) % 1000003
  a[i] = x % 4
  x = (x * 1021 + 12345) % 1000003
  b[i] = x % 4
end
local table_ = {}
for i = 0, n do
  local row = {}
  for j = 0, n do row[j] = 0 end
  table_[i] = row
end
for i = 1, n do
  local up, row = table_[i - 1], table_[i]
  for j = 1, n do
    local v
    if a[i] == b[j] then
      v = up[j - 1] + 1
    else
      v = math.max(up[j], row[j - 1])
    end
    row[j] = v
  end
end
print(table_[n][n])
local total = 0
for j = 0, n do total = total + table_[n][j] end
print(total % 1000003)
