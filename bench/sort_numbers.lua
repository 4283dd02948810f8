-- Sorting numbers: one million LCG values divided by 7 (floats, and
-- integers where the division is exact) and one million LCG integers, each
-- sorted at random, then the sorted list again and its reverse.
local function show(v)
  if v == math.floor(v) then print(string.format("%d", v)) else print(string.format("%g", v)) end
end

local function copy(t, reversed)
  local n, r = #t, {}
  for k = 1, n do r[k] = reversed and t[n + 1 - k] or t[k] end
  return r
end

local function main()
  local n = 1000000
  local x = 42
  local fractions, whole = {}, {}
  for k = 1, n do
    x = (x * 1021 + 12345) % 1000003
    fractions[k] = x / 7
  end
  for k = 1, n do
    x = (x * 1021 + 12345) % 1000003
    whole[k] = x
  end
  for _, data in ipairs({fractions, whole}) do
    local a = copy(data, false)
    table.sort(a)
    local b = copy(a, false)
    table.sort(b)
    local c = copy(a, true)
    table.sort(c)
    show(a[1])
    show(a[500000])
    show(b[333333])
    show(c[n])
  end
end

main()
