# A string built from pieces of another: n pieces of 5 characters cut from
# pseudo-random places of a 1000-character text and appended to a string.
# The size grows with the optional scale argument.
import sys


def main():
    n = 2500000 * (int(sys.argv[1]) if len(sys.argv) > 1 else 1)
    x = 3
    letters = []
    for _ in range(1000):
        x = (x * 1021 + 12345) % 1000003
        letters.append(chr(97 + x % 26))
    source = "".join(letters)
    out = ""
    for _ in range(n):
        x = (x * 1021 + 12345) % 1000003
        p = x % 996
        out += source[p:p + 5]
    check = 0
    for k in range(0, len(out), 7):
        check = (check + ord(out[k]) * (k % 1000)) % 1000003
    print(len(out))
    print(check)
    print(out[-30:])


main()
