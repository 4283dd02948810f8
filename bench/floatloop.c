/* A counting loop summing its counter into a float. */
#include <stdio.h>

int main(void) {
    volatile int n = 25000000;
    double s = 0.0;
    for (int i = 1; i <= n; i++) s += i;
    printf("%ld\n", (long)(s / 1000000));
    return 0;
}
