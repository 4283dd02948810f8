/* A counting loop summing its counter, modulo 1000003. */
#include <stdio.h>

int main(void) {
    volatile int n = 25000000;
    int s = 0;
    for (int i = 1; i <= n; i++) s = (s + i) % 1000003;
    printf("%d\n", s);
    return 0;
}
