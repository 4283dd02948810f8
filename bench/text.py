# split, subst and find over a long text built from a repeated sentence.
def main():
    sentence = "the quick brown fox jumps over the lazy dog "
    text = ""
    for _ in range(20000):
        text += sentence
    text += "zebra"
    total = 0
    for _ in range(100):
        nwords = len(text.split(" "))
        t2 = text.replace("the", "a")
        tlen = len(t2)
        pos = t2.find("zebra") + 1
        total = (total + nwords + tlen + pos) % 1000003
    print(nwords)
    print(tlen)
    print(pos)
    print(total)


main()
