/* split, subst and find over a long text built from a repeated sentence. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Cuts s at spaces into freshly allocated pieces; returns their count. */
static size_t split(const char *s, char ***out) {
    size_t n = 0, cap = 1024;
    char **pieces = malloc(cap * sizeof *pieces);
    while (*s) {
        while (*s == ' ') s++;
        /* Spaces at the end of the text leave s on the terminator; without this break an empty
           piece would be added. */
        if (!*s) break;
        const char *e = strchr(s, ' ');
        /* The last word has no space after it, so it ends at the terminator, which then also ends
           the outer loop. */
        if (!e) e = s + strlen(s);
        if (n == cap) pieces = realloc(pieces, (cap *= 2) * sizeof *pieces);
        pieces[n++] = strndup(s, (size_t)(e - s));
        s = e;
    }
    *out = pieces;
    return n;
}

/* Replaces every non-overlapping occurrence of old by rep. */
static char *subst(const char *s, const char *old, const char *rep) {
    size_t lo = strlen(old), lr = strlen(rep), cap = strlen(s) + 1, len = 0;
    char *r = malloc(cap);
    const char *p;
    /* old must not be empty: strstr would match at s itself, lo would be 0 and the loop would
       never advance. */
    while ((p = strstr(s, old)) != NULL) {
        size_t chunk = (size_t)(p - s);
        /* The 1 keeps room for the terminator. */
        if (len + chunk + lr + 1 > cap) r = realloc(r, cap = 2 * (len + chunk + lr + 1));
        memcpy(r + len, s, chunk);
        len += chunk;
        memcpy(r + len, rep, lr);
        len += lr;
        s = p + lo;
    }
    size_t rest = strlen(s);
    if (len + rest + 1 > cap) r = realloc(r, cap = len + rest + 1);
    /* rest + 1 takes the terminator along, also when nothing follows the last match. */
    memcpy(r + len, s, rest + 1);
    return r;
}

int main(void) {
    const char *sentence = "the quick brown fox jumps over the lazy dog ";
    size_t sl = strlen(sentence);
    volatile int reps = 20000, rounds = 100;
    /* The 6 extra bytes hold "zebra" and its terminator. */
    char *text = malloc(sl * (size_t)reps + 6);
    for (int k = 0; k < reps; k++) memcpy(text + sl * (size_t)k, sentence, sl);
    strcpy(text + sl * (size_t)reps, "zebra");
    long total = 0, nwords = 0, tlen = 0, pos = 0;
    for (int r = 0; r < rounds; r++) {
        char **words;
        size_t nw = split(text, &words);
        for (size_t k = 0; k < nw; k++) free(words[k]);
        free(words);
        nwords = (long)nw;
        char *t2 = subst(text, "the", "a");
        tlen = (long)strlen(t2);
        /* The position is 1-based. Each 44-byte sentence shrinks to 40 as two "the" become "a", so
           tlen is 20000 * 40 + 5 = 800005 and pos is 800001. */
        pos = strstr(t2, "zebra") - t2 + 1;
        free(t2);
        total = (total + nwords + tlen + pos) % 1000003;
    }
    printf("%ld\n%ld\n%ld\n%ld\n", nwords, tlen, pos, total);
    free(text);
    return 0;
}
