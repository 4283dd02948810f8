/* Sieve of Eratosthenes over an array of flags (index 0 unused); the same
   program as sieve_stack.c: C keeps the array in a variable either way. */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    volatile int nv = 15000000;
    int n = nv;
    char *flags = malloc((size_t)n + 1);
    if (!flags) return 1;
    for (int k = 0; k <= n; k++) flags[k] = 1;
    flags[0] = flags[1] = 0;
    for (int i = 2; i * i <= n; i++)
        if (flags[i])
            for (int j = i * i; j <= n; j += i) flags[j] = 0;
    int count = 0;
    for (int k = 0; k <= n; k++) count += flags[k];
    int k = n;
    while (!flags[k]) k--;
    printf("%d\n%d\n", count, k);
    free(flags);
    return 0;
}
