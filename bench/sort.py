# Sorting pseudo-random integers from a linear congruential generator,
# then a position-weighted checksum of the sorted list.
def main():
    n = 2000000
    x = 42
    data = []
    for _ in range(n):
        x = (x * 1021 + 12345) % 1000003
        data.append(x)
    data = sorted(data)
    for k in (1, 2, 3, n // 4, n // 2, 3 * n // 4, n - 1, n):
        print(data[k - 1])
    check = 0
    for k in range(1, n + 1):
        check = (check + data[k - 1] * (k % 1000)) % 1000003
    print(check)


main()
