-- Building a string one character at a time (digits 0-9 in turn).
-- Lua strings are immutable, so the pieces go into a buffer table that is
-- joined once at the end (the usual Lua way; s = s .. c would be quadratic).
local n = 15000000
local buf = {}
local char = string.char
for i = 1, n do
  buf[#buf + 1] = char(48 + i % 10)
end
local s = table.concat(buf)
print(#s)
local total = 0
local byte = string.byte
for k = 1, #s do
  total = total + byte(s, k)
end
print(total)
print(s:sub(-5))
