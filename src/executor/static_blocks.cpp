// Blocks without frames. "if" and "while" keep the place of their block on
// ifstack only so that "else", "endif" and "endwhile" find it again; when
// every block of the program is where the front end linked it, and control
// can enter a block only through its opener, those targets are known before
// the run and the frames can go.
//
// A list (the top level, a body) is structured when it is a structured
// run of items:
//   * a literal, a variable, a user-word call or a predefined word other
//     than the block words is structured;
//   * an "if" block is structured when its "else" (if any) and its "endif"
//     stand where its link offsets say, and the runs between them are;
//   * a "while" block likewise, with its "endwhile";
//   * «for ... endfor» is structured when the run between them is (the
//     "endfor" that closes it as brackets close is then its own).
// An "else", "endif", "endwhile" or "endfor" anywhere else, a block that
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
#include "executor/executor.hpp"

namespace zarvex {

namespace {

bool isWord(const Item& it, WordHandler h) { return it.kind == WORD && it.handler == h; }

bool structuredRun(const std::vector<Item>& list, size_t from, size_t to);

// The block opened at k, if it is structured: end is its closer.
bool structuredBlock(const std::vector<Item>& list, size_t k, size_t to, size_t& end) {
    const Item& opener = list[k];
    if (!opener.linked || opener.endOffset <= 0) return false;
    end = k + size_t(opener.endOffset);
    if (end >= to) return false;
    if (isWord(opener, mywhile))
        return opener.elseOffset == 0 && isWord(list[end], myendwhile) && structuredRun(list, k + 1, end);
    if (!isWord(list[end], myendif)) return false;
    if (opener.elseOffset == 0) return structuredRun(list, k + 1, end);
    if (opener.elseOffset < 0 || opener.elseOffset >= opener.endOffset) return false;
    size_t e = k + size_t(opener.elseOffset);
    return isWord(list[e], myelse) && structuredRun(list, k + 1, e) && structuredRun(list, e + 1, end);
}

// The "endfor" that closes the "for" at k within [k, to) as a bracket
// closes another, or 0; a structured run between them pairs them so.
size_t closingEndfor(const std::vector<Item>& list, size_t k, size_t to) {
    int depth = 1;
    for (size_t j = k + 1; j < to; ++j) {
        if (isWord(list[j], myfor)) ++depth;
        else if (isWord(list[j], myendfor) && --depth == 0) return structuredRun(list, k + 1, j) ? j : 0;
    }
    return 0;
}

bool structuredRun(const std::vector<Item>& list, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
        const Item& it = list[k];
        if (it.kind == NUMBER || it.kind == STRING || it.kind == VARIABLE || it.kind == MYWORD) continue;
        if (it.kind != WORD) return false;
        WordHandler h = it.handler;
        if (h == myif || h == mywhile) {
            size_t end;
            if (!structuredBlock(list, k, to, end)) return false;
            k = end;
        } else if (h == myfor) {
            size_t end = closingEndfor(list, k, to);
            if (end == 0) return false;
            k = end;
        } else if (h == myelse || h == myendif || h == myendwhile || h == myendfor) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool structuredList(const std::vector<Item>& list) {
    // Nested runs are checked once per enclosing block: quadratic only in
    // the nesting depth of blocks and loops.
    return structuredRun(list, 0, list.size());
}

void makeBlocksStatic(std::vector<Item>& list) {
    for (size_t k = 0; k < list.size(); ++k) {
        Item& it = list[k];
        if (it.kind == WORD && it.handler == myfor) {
            size_t end = closingEndfor(list, k, list.size());
            list[end].op = OP_ENDFOR_STATIC;  // its kind of body is chosen with the fused items
            list[end].jump = -int32_t(end - k - 1);
            continue;
        }
        if (it.kind != WORD || !it.linked) continue;
        size_t end = k + size_t(it.endOffset);
        if (it.handler == myif) {
            it.op = OP_IF_STATIC;
            if (it.elseOffset != 0) {
                size_t e = k + size_t(it.elseOffset);
                it.jump = it.elseOffset + 1;
                list[e].op = OP_ELSE_STATIC;
                list[e].jump = int32_t(end + 1 - e);
            } else {
                it.jump = it.endOffset + 1;
            }
            list[end].op = OP_NOP;
        } else if (it.handler == mywhile) {
            it.op = OP_WHILE_STATIC;
            it.jump = it.endOffset + 1;
            list[end].op = OP_ENDWHILE_STATIC;
            list[end].jump = -(it.endOffset - 1);
        }
    }
}

}  // namespace zarvex
