# Printing a million integers, one per line.
def main():
    for i in range(1, 1000001):
        print(i)


main()
