/* Building a string one character at a time (digits 0-9 in turn). */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    volatile int n = 15000000;
    size_t len = 0, cap = 0;
    char *s = NULL;
    for (int i = 1; i <= n; i++) {
        if (len + 1 >= cap) {
            cap = cap ? cap * 2 : 16;
            s = realloc(s, cap);
            if (!s) return 1;
        }
        s[len++] = (char)(48 + i % 10);
    }
    s[len] = 0;
    long total = 0;
    for (size_t k = 0; k < len; k++) total += (unsigned char)s[k];
    printf("%zu\n%ld\n%s\n", len, total, s + len - 5);
    free(s);
    return 0;
}
