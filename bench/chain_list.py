# Building a list one element at a time.
def main():
    n = 25000000
    lst = []
    for i in range(1, n + 1):
        lst.append(i)
    print(len(lst))
    print(lst[0])
    print(lst[n // 2 - 1])
    print(lst[-1])


main()
