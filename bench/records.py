# Records in a list: 1000 records [id, count, total, tag], each update
# picks one by a pseudo-random number, counts it, adds to its total and
# appends a letter to its tag string. The size grows with the optional
# scale argument.
import sys


def main():
    n = 1500000 * (int(sys.argv[1]) if len(sys.argv) > 1 else 1)
    m = 1000
    records = [[k + 1, 0, 0, ""] for k in range(m)]
    x = 0
    for _ in range(n):
        x = (x * 1021 + 12345) % 1000003
        r = records[x % m]
        r[1] += 1
        r[2] = (r[2] + x) % 1000003
        r[3] += chr(97 + x % 26)
    check = 0
    letters = 0
    for r in records:
        check = (check + r[0] * (r[1] % 1000) + r[2]) % 1000003
        letters += len(r[3])
    print(check)
    print(letters)
    print(records[0][3][:20])
    print(records[m - 1][3][-20:])


main()
