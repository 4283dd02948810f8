# A list of 60000 integers in a variable, emptied by deleting its first
# element 60000 times; a checksum of the element removed every 1000th time.
def main():
    n = 60000
    v = list(range(1, n + 1))
    check = 0
    for k in range(1, n + 1):
        if k % 1000 == 0:
            check += v[0]
        del v[0]
    print(check)
    print(len(v))


main()
