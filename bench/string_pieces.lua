-- A string built from pieces of another: n pieces of 5 characters cut from
-- pseudo-random places of a 1000-character text. Lua strings are
-- immutable, so the pieces go into a table joined once (the usual Lua way).
-- The size grows with the optional scale argument.
local n = 2500000 * (tonumber(arg[1]) or 1)
local x = 3
local letters = {}
for i = 1, 1000 do
  x = (x * 1021 + 12345) % 1000003
  letters[i] = string.char(97 + x % 26)
end
local source = table.concat(letters)
local pieces = {}
local sub = string.sub
for i = 1, n do
  x = (x * 1021 + 12345) % 1000003
  local p = x % 996 + 1
  pieces[i] = sub(source, p, p + 4)
end
local out = table.concat(pieces)
print(#out)
local check = 0
local byte = string.byte
for k = 0, #out - 1, 7 do
  check = (check + byte(out, k + 1) * (k % 1000)) % 1000003
end
print(check)
print(out:sub(-30))
