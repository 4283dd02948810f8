-- A list of 60000 integers in a variable, emptied by deleting its first
-- element 60000 times; a checksum of the element removed every 1000th time.
local function main()
  local n = 60000
  local v = {}
  for k = 1, n do v[k] = k end
  local check = 0
  for k = 1, n do
    if k % 1000 == 0 then check = check + v[1] end
    table.remove(v, 1)
  end
  print(check)
  print(#v)
end

main()
