-- Sorting one million pseudo-random strings of digits (two numbers of a
-- linear congruential generator written one after the other), then sorting
-- the sorted list again and its reverse.
local function main()
  local n = 1000000
  local x = 42
  local data = {}
  for k = 1, n do
    x = (x * 1021 + 12345) % 1000003
    data[k] = tostring(x) .. tostring((x * 7 + 3) % 1000003)
  end
  table.sort(data)
  for _, k in ipairs({1, math.floor(n / 2), n}) do print(data[k]) end
  local again = {}
  for k = 1, n do again[k] = data[k] end
  table.sort(again)
  local back = {}
  for k = 1, n do back[k] = data[n + 1 - k] end
  table.sort(back)
  print(again[333333])
  print(back[333333])
  print(back[n])
end

main()
