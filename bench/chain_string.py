# Building a string one character at a time (digits 0-9 in turn).
def main():
    n = 15000000
    s = ""
    for i in range(1, n + 1):
        s += chr(48 + i % 10)
    print(len(s))
    print(sum(s.encode()))
    print(s[-5:])


main()
