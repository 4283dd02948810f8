-- Searching a 10 MB text (a repeated sentence, "zebra" at the end) for its
-- last 10000 bytes, which occur only there: find 50 times and replace once
-- with that needle; then find and replace a short word.
local function replace(text, old, new)
  local parts, from = {}, 1
  while true do
    local a, b = string.find(text, old, from, true)
    if not a then break end
    parts[#parts + 1] = string.sub(text, from, a - 1)
    parts[#parts + 1] = new
    from = b + 1
  end
  parts[#parts + 1] = string.sub(text, from)
  return table.concat(parts)
end

local function main()
  local text = string.rep("the quick brown fox jumps over the lazy dog ", 227272) .. "zebra"
  local n = #text
  local needle = string.sub(text, n - 9999)
  local total, pos = 0, 0
  for _ = 1, 50 do
    pos = string.find(text, needle, 1, true) or 0
    total = total + pos
  end
  local tlen = #replace(text, needle, "!")
  local short = string.find(text, "lazy", 1, true) or 0
  local slen = #replace(text, "lazy", "idle")
  for _, v in ipairs({n, pos, total, tlen, short, slen}) do print(v) end
end

main()
