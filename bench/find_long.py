# Searching a 10 MB text (a repeated sentence, "zebra" at the end) for its
# last 10000 bytes, which occur only there: find 50 times and replace once
# with that needle; then find and replace a short word.
def main():
    text = "the quick brown fox jumps over the lazy dog " * 227272 + "zebra"
    n = len(text)
    needle = text[n - 10000:]
    total = 0
    for _ in range(50):
        pos = text.find(needle) + 1
        total += pos
    tlen = len(text.replace(needle, "!"))
    short = text.find("lazy") + 1
    slen = len(text.replace("lazy", "idle"))
    for v in (n, pos, total, tlen, short, slen):
        print(v)


main()
