/* Sorting pseudo-random integers from a linear congruential generator,
   then a position-weighted checksum of the sorted list. */
#include <stdio.h>
#include <stdlib.h>

static int cmp(const void *a, const void *b) {
    int x = *(const int *)a, y = *(const int *)b;
    /* Subtracting the two comparisons gives -1, 0 or 1 and cannot overflow, as x - y could. */
    return (x > y) - (x < y);
}

int main(void) {
    volatile int nv = 2000000;
    int n = nv;
    int *data = malloc(sizeof(int) * (size_t)n);
    if (!data) return 1;
    long x = 42;
    for (int k = 0; k < n; k++) {
        /* x stays within 0..1000002, so the product plus 12345 stays below 1.03e9 and fits even a
           32-bit long. The first value is 42 * 1021 + 12345 = 55227. */
        x = (x * 1021 + 12345) % 1000003;
        data[k] = (int)x;
    }
    qsort(data, (size_t)n, sizeof(int), cmp);
    int picks[] = {1, 2, 3, n / 4, n / 2, 3 * n / 4, n - 1, n};
    for (int p = 0; p < 8; p++) printf("%d\n", data[picks[p] - 1]);
    long check = 0;
    for (int k = 1; k <= n; k++) check = (check + data[k - 1] * (long)(k % 1000)) % 1000003;
    printf("%ld\n", check);
    free(data);
    return 0;
}
