# mandelbrot: the Mandelbrot set on an n by n bitmap, written as a PBM.
import sys


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    out = bytearray(b"P4\n%d %d\n" % (n, n))
    for y in range(n):
        ci = 2.0 * y / n - 1.0
        bits = bit_count = 0
        for x in range(n):
            cr = 2.0 * x / n - 1.5
            zr = zi = tr = ti = 0.0
            i = 0
            while i < 50 and tr + ti <= 4.0:
                zi = 2.0 * zr * zi + ci
                zr = tr - ti + cr
                tr = zr * zr
                ti = zi * zi
                i += 1
            bits = bits * 2 + (tr + ti <= 4.0)
            bit_count += 1
            if bit_count == 8 or x == n - 1:
                bits <<= 8 - bit_count
                out.append(bits)
                bits = bit_count = 0
    sys.stdout.buffer.write(out)


main()
