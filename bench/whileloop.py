# A while loop over global variables (module level, on purpose).
i = 0
s = 0
while i < 10000000:
    i = i + 1
    s = (s + i) % 1000003
print(i)
print(s)
