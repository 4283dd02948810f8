-- The Towers of Hanoi with n disks, each peg a list whose end is its top,
-- solved by the iterative rule: move m goes from peg (m & (m-1)) % 3 to
-- peg ((m | (m-1)) + 1) % 3, here m - low and m + low - 1 with low the
-- lowest bit set in m (LuaJIT has no bit operators). A checksum of the
-- moves and the final pegs.
-- The disks are 22 plus the optional scale's logarithm, so the moves double
-- with each doubling of the scale.
local scale = tonumber(arg[1]) or 1
local n = 22
while scale > 1 do scale = math.floor(scale / 2); n = n + 1 end
local pegs = {{}, {}, {}}
for d = n, 1, -1 do pegs[1][#pegs[1] + 1] = d end
local check = 0
for m = 1, 2 ^ n - 1 do
  local low = 1
  while m % (low * 2) == 0 do low = low * 2 end
  local a = (m - low) % 3 + 1
  local b = (m + low) % 3 + 1
  local from, to = pegs[a], pegs[b]
  local disk = from[#from]
  from[#from] = nil
  to[#to + 1] = disk
  check = (check + disk * (m % 1000)) % 1000003
end
print(check)
print(#pegs[1] .. " " .. #pegs[2] .. " " .. #pegs[3])
local top = #pegs[2] > 0 and pegs[2] or pegs[3]
print(table.concat({top[1], top[2], top[3], top[4], top[5]}, " "))
