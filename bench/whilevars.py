# A while loop over global variables (module level, on purpose):
# Fibonacci numbers modulo 1000003, counted down.
a = 0
b = 1
n = 10000000
while n > 0:
    c = (a + b) % 1000003
    a = b
    b = c
    n = n - 1
print(a)
