# fasta: DNA sequences, one repeated from a given text and two drawn at
# random by the frequencies of their letters.
import sys

IM, IA, IC = 139968, 3877, 29573
WIDTH = 60
ALU = ("GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG"
       "GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA"
       "CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT"
       "ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA"
       "GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG"
       "AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC"
       "AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA")
IUB = [("a", 0.27), ("c", 0.12), ("g", 0.12), ("t", 0.27), ("B", 0.02), ("D", 0.02), ("H", 0.02), ("K", 0.02),
       ("M", 0.02), ("N", 0.02), ("R", 0.02), ("S", 0.02), ("V", 0.02), ("W", 0.02), ("Y", 0.02)]
HOMO_SAPIENS = [("a", 0.3029549426680), ("c", 0.1979883004921), ("g", 0.1975473066391), ("t", 0.3015094502008)]

last = 42


def repeat_fasta(out, s, n):
    at = 0
    while n > 0:
        m = min(n, WIDTH)
        line = []
        for _ in range(m):
            line.append(s[at])
            at = (at + 1) % len(s)
        out.append("".join(line) + "\n")
        n -= m


def random_fasta(out, table, n):
    global last
    letters, cumulative, total = [], [], 0.0
    for c, p in table:
        total += p
        letters.append(c)
        cumulative.append(total)
    size = len(table)
    while n > 0:
        m = min(n, WIDTH)
        line = []
        for _ in range(m):
            last = (last * IA + IC) % IM
            r = 1.0 * last / IM
            k = 0
            while k < size - 1 and r >= cumulative[k]:
                k += 1
            line.append(letters[k])
        out.append("".join(line) + "\n")
        n -= m


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    out = [">ONE Homo sapiens alu\n"]
    repeat_fasta(out, ALU, 2 * n)
    out.append(">TWO IUB ambiguity codes\n")
    random_fasta(out, IUB, 3 * n)
    out.append(">THREE Homo sapiens frequency\n")
    random_fasta(out, HOMO_SAPIENS, 5 * n)
    sys.stdout.write("".join(out))


main()
