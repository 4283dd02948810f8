-- A counting loop summing its counter into a float.
local s = 0.0
for i = 1, 25000000 do
  s = s + i
end
print(math.floor(s / 1000000))
