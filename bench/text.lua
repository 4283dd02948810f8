-- split, subst and find over a long text built from a repeated sentence.
local sentence = "the quick brown fox jumps over the lazy dog "
local buf = {}
for k = 1, 20000 do buf[k] = sentence end
local text = table.concat(buf) .. "zebra"
local total, nwords, tlen, pos = 0, 0, 0, 0
for _ = 1, 100 do
  local words = {}
  for w in text:gmatch("[^ ]+") do words[#words + 1] = w end
  nwords = #words
  local t2 = text:gsub("the", "a")
  tlen = #t2
  pos = t2:find("zebra", 1, true)
  total = (total + nwords + tlen + pos) % 1000003
end
print(nwords)
print(tlen)
print(pos)
print(total)
