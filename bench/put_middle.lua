-- A list in a variable grown to 60000 integers by inserting each one in
-- its middle, then a position-weighted checksum.
local function main()
  local n = 60000
  local v = {}
  for k = 1, n do
    table.insert(v, math.floor(#v / 2) + 1, k)
  end
  local check = 0
  for k = 1, n do
    check = (check + v[k] * k) % 1000003
  end
  print(check)
end

main()
