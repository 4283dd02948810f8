/* A while loop over global variables. */
#include <stdio.h>

int i = 0;
int s = 0;

int main(void) {
    volatile int n = 10000000;
    while (i < n) {
        i = i + 1;
        s = (s + i) % 1000003;
    }
    printf("%d\n%d\n", i, s);
    return 0;
}
