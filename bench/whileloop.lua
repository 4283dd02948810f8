-- A while loop over global variables (globals, on purpose).
i = 0
s = 0
while i < 10000000 do
  i = i + 1
  s = (s + i) % 1000003
end
print(i)
print(s)
