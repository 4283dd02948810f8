/* mandelbrot: the Mandelbrot set on an n by n bitmap, written as a PBM. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    int n = argc > 1 ? atoi(argv[1]) : 1000;
    int bits = 0, bitCount = 0;
    printf("P4\n%d %d\n", n, n);
    for (int y = 0; y < n; y++) {
        double ci = 2.0 * y / n - 1.0;
        for (int x = 0; x < n; x++) {
            double cr = 2.0 * x / n - 1.5;
            double zr = 0, zi = 0, tr = 0, ti = 0;
            /* tr and ti keep the squares of zr and zi for both the escape test and the next step.
               zi is updated first because it needs the old zr. */
            for (int i = 0; i < 50 && tr + ti <= 4.0; i++) {
                zi = 2.0 * zr * zi + ci;
                zr = tr - ti + cr;
                tr = zr * zr;
                ti = zi * zi;
            }
            bits = bits * 2 + (tr + ti <= 4.0);
            bitCount++;
            /* Rows of a P4 bitmap begin on a byte boundary, so a short last byte is filled with
               zero bits on the right. With n = 10, the second byte holds 2 pixels and 6 padding
               bits. */
            if (bitCount == 8 || x == n - 1) {
                while (bitCount < 8) {
                    bits *= 2;
                    bitCount++;
                }
                putchar(bits);
                bits = 0;
                bitCount = 0;
            }
        }
    }
    return 0;
}
