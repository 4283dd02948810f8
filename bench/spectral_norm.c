/* spectral-norm: the largest singular value of an infinite matrix, by the power method. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

/* The integer division is exact, because one of two consecutive numbers is even. For example, a(1,
   2) is 1 / (3 * 4 / 2 + 2) = 1/8. */
static double a(int i, int j) { return 1.0 / ((i + j) * (i + j + 1) / 2 + i + 1); }

static void mulAv(int n, const double *v, double *av) {
    for (int i = 0; i < n; i++) {
        double s = 0;
        for (int j = 0; j < n; j++) s += a(i, j) * v[j];
        av[i] = s;
    }
}

/* Multiplies by the transpose, simply by swapping the indices passed to a. */
static void mulAtv(int n, const double *v, double *atv) {
    for (int i = 0; i < n; i++) {
        double s = 0;
        for (int j = 0; j < n; j++) s += a(j, i) * v[j];
        atv[i] = s;
    }
}

/* tmp must not overlap v or out, since each output element reads a whole input vector. */
static void mulAtAv(int n, const double *v, double *out, double *tmp) {
    mulAv(n, v, tmp);
    mulAtv(n, tmp, out);
}

int main(int argc, char **argv) {
    int n = argc > 1 ? atoi(argv[1]) : 500;
    double *u = malloc(n * sizeof *u), *v = malloc(n * sizeof *v), *tmp = malloc(n * sizeof *tmp);
    for (int i = 0; i < n; i++) u[i] = 1;
    for (int i = 0; i < 10; i++) {
        mulAtAv(n, u, v, tmp);
        mulAtAv(n, v, u, tmp);
    }
    /* After the loop u is AtA times v, so vBv / vv estimates the largest eigenvalue of AtA. Its
       square root is the singular value. */
    double vBv = 0, vv = 0;
    for (int i = 0; i < n; i++) {
        vBv += u[i] * v[i];
        vv += v[i] * v[i];
    }
    printf("%.9f\n", sqrt(vBv / vv));
    free(u); free(v); free(tmp);
    return 0;
}
