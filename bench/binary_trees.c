/* binary-trees: many perfect binary trees allocated, walked and freed,
   beside one that lives long. */
#include <stdio.h>
#include <stdlib.h>

struct node { struct node *left, *right; };

/* Builds a perfect tree, so a node has either both children or none. check and release rely on
   this and test only the left pointer. Depth 0 is a single leaf, and depth d holds 2^(d+1) - 1
   nodes, so make(4) gives 31. */
static struct node *make(int depth) {
    struct node *t = malloc(sizeof *t);
    if (depth > 0) {
        t->left = make(depth - 1);
        t->right = make(depth - 1);
    } else {
        t->left = t->right = NULL;
    }
    return t;
}

static int check(const struct node *t) { return t->left ? 1 + check(t->left) + check(t->right) : 1; }

/* Frees both subtrees before the node, because the pointers to them live inside it. */
static void release(struct node *t) {
    if (t->left) {
        release(t->left);
        release(t->right);
    }
    free(t);
}

int main(int argc, char **argv) {
    int n = argc > 1 ? atoi(argv[1]) : 16;
    int minDepth = 4, maxDepth = n > minDepth + 2 ? n : minDepth + 2;
    struct node *stretch = make(maxDepth + 1);
    printf("stretch tree of depth %d\t check: %d\n", maxDepth + 1, check(stretch));
    release(stretch);
    struct node *longLived = make(maxDepth);
    for (int d = minDepth; d <= maxDepth; d += 2) {
        /* Each step of two in depth quarters the number of trees, which keeps the nodes per round
           nearly constant. With maxDepth 16, depth 4 runs 65536 times and depth 16 runs 16 times. */
        int iterations = 1 << (maxDepth - d + minDepth), sum = 0;
        for (int i = 0; i < iterations; i++) {
            struct node *t = make(d);
            sum += check(t);
            release(t);
        }
        printf("%d\t trees of depth %d\t check: %d\n", iterations, d, sum);
    }
    printf("long lived tree of depth %d\t check: %d\n", maxDepth, check(longLived));
    release(longLived);
    return 0;
}
