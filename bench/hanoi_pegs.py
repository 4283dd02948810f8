# The Towers of Hanoi with n disks, each peg a list whose end is its top,
# solved by the iterative rule: move m goes from peg (m & (m-1)) % 3 to
# peg ((m | (m-1)) + 1) % 3. A checksum of the moves and the final pegs.
# The disks are 22 plus the optional scale's logarithm, so the moves double
# with each doubling of the scale.
import sys


def main():
    scale = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    n = 22 + scale.bit_length() - 1
    pegs = [list(range(n, 0, -1)), [], []]
    check = 0
    for m in range(1, 2 ** n):
        a = (m & (m - 1)) % 3
        b = ((m | (m - 1)) + 1) % 3
        disk = pegs[a].pop()
        pegs[b].append(disk)
        check = (check + disk * (m % 1000)) % 1000003
    print(check)
    print(len(pegs[0]), len(pegs[1]), len(pegs[2]))
    top = pegs[1] if pegs[1] else pegs[2]
    print(" ".join(str(d) for d in top[:5]))


main()
