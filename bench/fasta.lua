-- fasta: DNA sequences, one repeated from a given text and two drawn at
-- random by the frequencies of their letters.
local IM, IA, IC = 139968, 3877, 29573
local WIDTH = 60
local alu = "GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG" ..
  "GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA" ..
  "CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT" ..
  "ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA" ..
  "GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG" ..
  "AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC" ..
  "AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA"
local iub = {{"a", 0.27}, {"c", 0.12}, {"g", 0.12}, {"t", 0.27}, {"B", 0.02}, {"D", 0.02}, {"H", 0.02},
  {"K", 0.02}, {"M", 0.02}, {"N", 0.02}, {"R", 0.02}, {"S", 0.02}, {"V", 0.02}, {"W", 0.02}, {"Y", 0.02}}
local homoSapiens = {{"a", 0.3029549426680}, {"c", 0.1979883004921}, {"g", 0.1975473066391}, {"t", 0.3015094502008}}
local last = 42

local function repeatFasta(s, n)
  local len, at = #s, 0
  while n > 0 do
    local m = math.min(n, WIDTH)
    local line = {}
    for i = 1, m do
      line[i] = string.sub(s, at + 1, at + 1)
      at = (at + 1) % len
    end
    io.write(table.concat(line), "\n")
    n = n - m
  end
end

local function randomFasta(tbl, n)
  local letters, cumulative, total = {}, {}, 0
  for i, pick in ipairs(tbl) do
    total = total + pick[2]
    letters[i] = pick[1]
    cumulative[i] = total
  end
  local size = #tbl
  while n > 0 do
    local m = math.min(n, WIDTH)
    local line = {}
    for i = 1, m do
      last = (last * IA + IC) % IM
      local r = 1.0 * last / IM
      local k = 1
      while k < size and r >= cumulative[k] do k = k + 1 end
      line[i] = letters[k]
    end
    io.write(table.concat(line), "\n")
    n = n - m
  end
end

local n = tonumber(arg and arg[1]) or 1000000
io.write(">ONE Homo sapiens alu\n")
repeatFasta(alu, 2 * n)
io.write(">TWO IUB ambiguity codes\n")
randomFasta(iub, 3 * n)
io.write(">THREE Homo sapiens frequency\n")
randomFasta(homoSapiens, 5 * n)
