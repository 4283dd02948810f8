// Blocks without frames. "if" and "while" keep the place of their block on
// ifstack only so that "else", "endif" and "endwhile" find it again; when
// every block of the program is where the front end linked it, and control
// can enter a block only through its opener, those targets are known before
// the run and the frames can go.
//
// A list (the top level, a body) is structured when its block tree (see
// block_tree.hpp) is regular, every "if" has at most one "else", and it
// holds only literals, variables, user-word calls and predefined words:
// an "else", "endif", "endwhile" or "endfor" out of place, a block that
// crosses another or a definition, or a nested definition header makes a
// list unstructured.
//
// When every body is structured, a structured list has static blocks (and
// counting loops whose "endfor" knows its "for"): no
// jump leaves or enters one of its blocks but through the block's own
// items. Block words jump only within their block; an "endfor" always
// finds the frame of its own "for" on rstack (every run between them,
// calls included, leaves rstack as it found it) and so jumps back into its
// own loop; calls run structured bodies that return to the caller. The
// frames of ifstack are then never read by anything but the closer of
// their own block, which knows its target already. An unstructured list
// keeps its frames, and what it does with ifstack and rstack stays within
// its own jumps; one unstructured body (which any list may call) makes
// every list keep them. Failures end the run (or the entry, in the
// interactive mode, which starts each entry with empty block stacks).
#include "core/state.hpp"
#include "executor/block_tree.hpp"
#include "executor/executor.hpp"

namespace zarvex {

bool structuredList(const std::vector<Item>& list, const BlockTree& tree) {
    if (!tree.regular || tree.size() != int32_t(list.size())) return false;
    for (size_t k = 0; k < list.size(); ++k) {
        const Item& it = list[k];
        if (it.kind != NUMBER && it.kind != STRING && it.kind != VARIABLE && it.kind != MYWORD && it.kind != WORD)
            return false;
    }
    // Of two "else" words, the first one's part runs on to the second.
    for (const BlockTree::Place& at : tree.places)
        if (at.word == BlockWord::If && at.firstElse != at.lastElse) return false;
    return true;
}

void makeBlocksStatic(std::vector<Item>& list, const BlockTree& tree) {
    for (size_t k = 0; k < tree.places.size(); ++k) {
        Item& it = list[k];
        const BlockTree::Place& at = tree.places[k];
        BlockWord w = at.word;
        if (!opensBlock(w)) continue;
        size_t end = size_t(at.partner);
        if (w == BlockWord::For) {
            list[end].op = OP_ENDFOR_STATIC;  // its kind of body is chosen with the fused items
            list[end].jump = -int32_t(end - k - 1);
        } else if (w == BlockWord::If) {
            it.op = OP_IF_STATIC;
            if (at.firstElse >= 0) {
                size_t e = size_t(at.firstElse);
                it.jump = int32_t(e - k) + 1;
                list[e].op = OP_ELSE_STATIC;
                list[e].jump = int32_t(end + 1 - e);
            } else {
                it.jump = int32_t(end - k) + 1;
            }
            list[end].op = OP_NOP;
        } else {
            it.op = OP_WHILE_STATIC;
            it.jump = int32_t(end - k) + 1;
            list[end].op = OP_ENDWHILE_STATIC;
            list[end].jump = -(int32_t(end - k) - 1);
        }
    }
}

}  // namespace zarvex
