# Appending at the start: n pseudo-random values, each inserted in front
# of a list, then a checksum. The size grows with the optional scale argument.
import sys


def main():
    n = 60000 * (int(sys.argv[1]) if len(sys.argv) > 1 else 1)
    values = []
    x = 0
    for _ in range(n):
        x = (x * 1021 + 12345) % 1000003
        values.insert(0, x)
    check = 0
    for i in range(n):
        check = (check + values[i] * (i % 7 + 1)) % 1000003
    print(len(values))
    print(check)


main()
