/* Recursive Fibonacci: the cost of function calls. */
#include <stdio.h>

static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

int main(void) {
    volatile int n = 35; /* keeps the compiler from folding the call */
    printf("%d\n", fib(n));
    return 0;
}
