# A counting loop summing its counter into a float.
def main():
    s = 0.0
    for i in range(1, 25000001):
        s += i
    print(int(s / 1000000))


main()
