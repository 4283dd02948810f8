# The longest common subsequence of two pseudo-random strings of length n
# over four letters, by the full (n+1) x (n+1) table. The length grows with
# the square root of the optional scale argument, so the work grows with it.
import math
import sys


def main():
    scale = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    n = int(1200 * math.sqrt(scale))
    x = 7
    a = []
    b = []
    for _ in range(n):
        x = (x * 1021 + 12345) % 1000003
        a.append(x % 4)
        x = (x * 1021 + 12345) % 1000003
        b.append(x % 4)
    table = [[0] * (n + 1) for _ in range(n + 1)]
    for i in range(1, n + 1):
        for j in range(1, n + 1):
            if a[i - 1] == b[j - 1]:
                v = table[i - 1][j - 1] + 1
            else:
                v = max(table[i - 1][j], table[i][j - 1])
            table[i][j] = v
    print(table[n][n])
    print(sum(table[n]) % 1000003)


main()
