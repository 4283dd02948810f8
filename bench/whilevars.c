/* A while loop over global variables: Fibonacci numbers modulo 1000003,
   counted down. */
#include <stdio.h>

int a = 0, b = 1, c = 0;

int main(void) {
    volatile int start = 10000000;
    int n = start;
    while (n > 0) {
        c = (a + b) % 1000003;
        a = b;
        b = c;
        n = n - 1;
    }
    printf("%d\n", a);
    return 0;
}
