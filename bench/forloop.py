# A counting loop summing its counter, modulo 1000003.
def main():
    s = 0
    for i in range(1, 25000001):
        s = (s + i) % 1000003
    print(s)


main()
