# A table of counters: n pseudo-random values counted by their remainder
# modulo 1000. The size grows with the optional scale argument.
import sys


def main():
    n = 3000000 * (int(sys.argv[1]) if len(sys.argv) > 1 else 1)
    counts = [0] * 1000
    x = 0
    for _ in range(n):
        x = (x * 1021 + 12345) % 1000003
        counts[x % 1000] += 1
    print(sum(counts))
    print(counts[0], counts[1], counts[999], max(counts), min(counts))


main()
