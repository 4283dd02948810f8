/* Printing a million integers, one per line. */
#include <stdio.h>

int main(void) {
    volatile int n = 1000000;
    for (int i = 1; i <= n; i++) {
        printf("%d", i);
        putchar('\n');
    }
    return 0;
}
