-- binary-trees: many perfect binary trees allocated, walked and freed,
-- beside one that lives long.
local function make(depth)
  if depth > 0 then return {make(depth - 1), make(depth - 1)} end
  return {}
end

local function check(t)
  if t[1] then return 1 + check(t[1]) + check(t[2]) end
  return 1
end

local n = tonumber(arg and arg[1]) or 16
local minDepth = 4
local maxDepth = math.max(minDepth + 2, n)
io.write("stretch tree of depth ", maxDepth + 1, "\t check: ", check(make(maxDepth + 1)), "\n")
local longLived = make(maxDepth)
for d = minDepth, maxDepth, 2 do
  local iterations = 2 ^ (maxDepth - d + minDepth)
  iterations = math.floor(iterations)
  local sum = 0
  for _ = 1, iterations do sum = sum + check(make(d)) end
  io.write(iterations, "\t trees of depth ", d, "\t check: ", sum, "\n")
end
io.write("long lived tree of depth ", maxDepth, "\t check: ", check(longLived), "\n")
