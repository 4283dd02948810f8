# Sorting one million pseudo-random strings of digits (two numbers of a
# linear congruential generator written one after the other), then sorting
# the sorted list again and its reverse.
def main():
    n = 1000000
    x = 42
    data = []
    for _ in range(n):
        x = (x * 1021 + 12345) % 1000003
        data.append(str(x) + str((x * 7 + 3) % 1000003))
    data = sorted(data)
    for k in (1, n // 2, n):
        print(data[k - 1])
    again = sorted(data)
    back = sorted(data[::-1])
    print(again[333333 - 1])
    print(back[333333 - 1])
    print(back[n - 1])


main()
