-- mandelbrot: the Mandelbrot set on an n by n bitmap, written as a PBM.
local n = tonumber(arg and arg[1]) or 1000
local char = string.char
io.write("P4\n", n, " ", n, "\n")
for y = 0, n - 1 do
  local ci = 2.0 * y / n - 1.0
  local bits, bitCount = 0, 0
  local row = {}
  for x = 0, n - 1 do
    local cr = 2.0 * x / n - 1.5
    local zr, zi, tr, ti = 0.0, 0.0, 0.0, 0.0
    local i = 0
    while i < 50 and tr + ti <= 4.0 do
      zi = 2.0 * zr * zi + ci
      zr = tr - ti + cr
      tr = zr * zr
      ti = zi * zi
      i = i + 1
    end
    bits = bits * 2
    if tr + ti <= 4.0 then bits = bits + 1 end
    bitCount = bitCount + 1
    if bitCount == 8 or x == n - 1 then
      while bitCount < 8 do
        bits = bits * 2
        bitCount = bitCount + 1
      end
      row[#row + 1] = char(bits)
      bits, bitCount = 0, 0
    end
  end
  io.write(table.concat(row))
end
