# A list in a variable grown to 60000 integers by inserting each one in its
# middle, then a position-weighted checksum.
def main():
    n = 60000
    v = []
    for k in range(1, n + 1):
        v.insert(len(v) // 2, k)
    check = 0
    for k in range(1, n + 1):
        check = (check + v[k - 1] * k) % 1000003
    print(check)


main()
