-- Sieve of Eratosthenes over a table of flags.
local n = 15000000
local flags = {}
for k = 1, n do flags[k] = 1 end
flags[1] = 0
local i = 2
while i * i <= n do
  if flags[i] == 1 then
    for j = i * i, n, i do
      flags[j] = 0
    end
  end
  i = i + 1
end
local count = 0
for k = 1, n do count = count + flags[k] end
print(count)
local k = n
while flags[k] == 0 do k = k - 1 end
print(k)
