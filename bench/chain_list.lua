-- Building a list one element at a time.
local n = 25000000
local lst = {}
for i = 1, n do
  lst[#lst + 1] = i
end
print(#lst)
print(lst[1])
print(lst[math.floor(n / 2)])
print(lst[#lst])
