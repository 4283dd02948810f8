/* fannkuch-redux: the most pancake flips over all permutations of 1..n,
   and a checksum of the flips. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    int n = argc > 1 ? atoi(argv[1]) : 10;
    int perm[32], perm1[32], count[32];
    int maxFlips = 0, checksum = 0, permCount = 0, r = n;
    for (int i = 0; i < n; i++) perm1[i] = i;
    for (;;) {
        /* Refills the rotation counters of the positions below r, which the previous step used up. */
        while (r != 1) {
            count[r - 1] = r;
            r--;
        }
        for (int i = 0; i < n; i++) perm[i] = perm1[i];
        int flips = 0, k;
        /* Values are 0-based, so a front value k reverses the k + 1 entries 0..k. A 0 in front
           ends the flipping. */
        while ((k = perm[0]) != 0) {
            for (int i = 0, j = k; i < j; i++, j--) {
                int t = perm[i];
                perm[i] = perm[j];
                perm[j] = t;
            }
            flips++;
        }
        if (flips > maxFlips) maxFlips = flips;
        checksum += permCount % 2 == 0 ? flips : -flips;
        /* Finds the next permutation by rotating the first r + 1 entries left. When count[r] runs
           out, the next longer prefix is rotated as well. For n = 3 the order starts 0 1 2, 1 0 2,
           1 2 0. */
        for (;;) {
            if (r == n) {
                printf("%d\nPfannkuchen(%d) = %d\n", checksum, n, maxFlips);
                return 0;
            }
            int perm0 = perm1[0];
            for (int i = 0; i < r; i++) perm1[i] = perm1[i + 1];
            perm1[r] = perm0;
            if (--count[r] > 0) break;
            r++;
        }
        permCount++;
    }
}
