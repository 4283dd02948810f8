/* fasta: DNA sequences, one repeated from a given text and two drawn at
   random by the frequencies of their letters. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define IM 139968
#define IA 3877
#define IC 29573
#define WIDTH 60

static const char *alu =
    "GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG"
    "GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA"
    "CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT"
    "ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA"
    "GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG"
    "AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC"
    "AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA";

struct pick { char c; double p; };

static struct pick iub[] = {
    {'a', 0.27}, {'c', 0.12}, {'g', 0.12}, {'t', 0.27}, {'B', 0.02}, {'D', 0.02}, {'H', 0.02}, {'K', 0.02},
    {'M', 0.02}, {'N', 0.02}, {'R', 0.02}, {'S', 0.02}, {'V', 0.02}, {'W', 0.02}, {'Y', 0.02},
};

static struct pick homoSapiens[] = {
    {'a', 0.3029549426680}, {'c', 0.1979883004921}, {'g', 0.1975473066391}, {'t', 0.3015094502008},
};

/* Generator state shared by both randomFasta calls. The second continues where the first stopped,
   so swapping the calls would change the output. */
static int last = 42;

/* Gives a value from 0 up to but not including 1, as last stays below IM. The product stays under
   543 million, so it fits an int. The first call turns 42 into 52439 and returns about 0.3747. */
static double random1(void) {
    last = (last * IA + IC) % IM;
    return 1.0 * last / IM;
}

static void repeatFasta(const char *s, int n) {
    int len = (int)strlen(s), at = 0;
    /* The extra byte holds the line feed. There is no terminating zero, so the line is written by
       length. */
    char line[WIDTH + 1];
    while (n > 0) {
        int m = n < WIDTH ? n : WIDTH;
        for (int i = 0; i < m; i++) {
            line[i] = s[at];
            /* The position wraps at the end of the text and carries over from line to line, so
               line breaks don't restart the text. */
            at = (at + 1) % len;
        }
        line[m] = '\n';
        fwrite(line, 1, m + 1, stdout);
        n -= m;
    }
}

static void randomFasta(struct pick *table, int size, int n) {
    double cumulative = 0;
    for (int i = 0; i < size; i++) {
        /* Replaces the probabilities in the caller's table with running sums, 0.27, 0.39, 0.51 and
           so on for iub. A table can therefore go through here only once. */
        cumulative += table[i].p;
        table[i].p = cumulative;
    }
    char line[WIDTH + 1];
    while (n > 0) {
        int m = n < WIDTH ? n : WIDTH;
        for (int i = 0; i < m; i++) {
            double r = random1();
            /* Picks the first letter whose running sum exceeds r: 0.3747 passes 0.27 and stops at
               0.39, giving 'c'. The search ends at the last entry even if rounding leaves the
               final sum slightly below 1. */
            int k = 0;
            while (k < size - 1 && r >= table[k].p) k++;
            line[i] = table[k].c;
        }
        line[m] = '\n';
        fwrite(line, 1, m + 1, stdout);
        n -= m;
    }
}

int main(int argc, char **argv) {
    int n = argc > 1 ? atoi(argv[1]) : 1000000;
    fputs(">ONE Homo sapiens alu\n", stdout);
    repeatFasta(alu, 2 * n);
    fputs(">TWO IUB ambiguity codes\n", stdout);
    randomFasta(iub, 15, 3 * n);
    fputs(">THREE Homo sapiens frequency\n", stdout);
    randomFasta(homoSapiens, 4, 5 * n);
    return 0;
}
