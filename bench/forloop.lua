-- A counting loop summing its counter, modulo 1000003.
local s = 0
for i = 1, 25000000 do
  s = (s + i) % 1000003
end
print(s)
