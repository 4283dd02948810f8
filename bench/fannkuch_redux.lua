-- fannkuch-redux: the most pancake flips over all permutations of 1..n,
-- and a checksum of the flips.
local n = tonumber(arg and arg[1]) or 10
local perm, perm1, count = {}, {}, {}
local maxFlips, checksum, permCount, r = 0, 0, 0, n
for i = 0, n - 1 do perm1[i] = i end
while true do
  while r ~= 1 do
    count[r - 1] = r
    r = r - 1
  end
  for i = 0, n - 1 do perm[i] = perm1[i] end
  local flips = 0
  local k = perm[0]
  while k ~= 0 do
    local i, j = 0, k
    while i < j do
      perm[i], perm[j] = perm[j], perm[i]
      i, j = i + 1, j - 1
    end
    flips = flips + 1
    k = perm[0]
  end
  if flips > maxFlips then maxFlips = flips end
  if permCount % 2 == 0 then checksum = checksum + flips else checksum = checksum - flips end
  local done = false
  while true do
    if r == n then
      done = true
      break
    end
    local perm0 = perm1[0]
    for i = 0, r - 1 do perm1[i] = perm1[i + 1] end
    perm1[r] = perm0
    count[r] = count[r] - 1
    if count[r] > 0 then break end
    r = r + 1
  end
  if done then break end
  permCount = permCount + 1
end
io.write(checksum, "\nPfannkuchen(", n, ") = ", maxFlips, "\n")
