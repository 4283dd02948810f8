/* Building a list one element at a time: a growing array. */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    volatile int n = 25000000;
    size_t len = 0, cap = 0;
    int *lst = NULL;
    for (int i = 1; i <= n; i++) {
        if (len == cap) {
            cap = cap ? cap * 2 : 8;
            lst = realloc(lst, cap * sizeof *lst);
            if (!lst) return 1;
        }
        lst[len++] = i;
    }
    printf("%zu\n%d\n%d\n%d\n", len, lst[0], lst[n / 2 - 1], lst[len - 1]);
    free(lst);
    return 0;
}
