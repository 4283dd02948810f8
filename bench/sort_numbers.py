# Sorting numbers: one million LCG values divided by 7 (floats, and
# integers where the division is exact) and one million LCG integers, each
# sorted at random, then the sorted list again and its reverse.
def show(v):
    print(v if isinstance(v, int) else "%g" % v)


def main():
    n = 1000000
    x = 42
    fractions = []
    for _ in range(n):
        x = (x * 1021 + 12345) % 1000003
        fractions.append(x // 7 if x % 7 == 0 else x / 7)
    whole = []
    for _ in range(n):
        x = (x * 1021 + 12345) % 1000003
        whole.append(x)
    for data in (fractions, whole):
        a = sorted(data)
        b = sorted(a)
        c = sorted(a[::-1])
        show(a[0])
        show(a[500000 - 1])
        show(b[333333 - 1])
        show(c[n - 1])


main()
