# spectral-norm: the largest singular value of an infinite matrix, by the power method.
import math
import sys


def a(i, j):
    return 1.0 / ((i + j) * (i + j + 1) // 2 + i + 1)


def mul_av(n, v):
    return [sum(a(i, j) * v[j] for j in range(n)) for i in range(n)]


def mul_atv(n, v):
    return [sum(a(j, i) * v[j] for j in range(n)) for i in range(n)]


def mul_atav(n, v):
    return mul_atv(n, mul_av(n, v))


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 500
    u = [1.0] * n
    for _ in range(10):
        v = mul_atav(n, u)
        u = mul_atav(n, v)
    vbv = vv = 0.0
    for ue, ve in zip(u, v):
        vbv += ue * ve
        vv += ve * ve
    print("%.9f" % math.sqrt(vbv / vv))


main()
