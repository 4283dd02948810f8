# Sieve of Eratosthenes over a list of flags (index 0 unused).
def main():
    n = 15000000
    flags = [1] * (n + 1)
    flags[0] = 0
    flags[1] = 0
    i = 2
    while i * i <= n:
        if flags[i]:
            for j in range(i * i, n + 1, i):
                flags[j] = 0
        i = i + 1
    print(sum(flags))
    k = n
    while not flags[k]:
        k = k - 1
    print(k)


main()
