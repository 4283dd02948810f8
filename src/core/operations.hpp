// The operations of the execution loop, one row each: the one place they
// are defined. This is an X-macro list, read by the C++ compiler itself
// (no generator): ZARVEX_OPERATIONS(X) calls X once per operation with
//
//   X(ENUM, label, "pattern", fallback, "documentation")
//
//   ENUM      the operation's name in the code (enum Op, item.hpp)
//   label     its label in the loop (process.cpp); the operation's listed
//             name (--dump, opName) is the label without "op_"
//   pattern   for a fused operation, the items it stands for as the
//             optimizer matches them (peephole_optimizer.cpp); "" for the
//             operations an item gets on its own (its kind, its word's
//             inline operation, static blocks, the in-place analysis)
//   fallback  what the item runs as when the operation's fast path does
//             not apply (the body's last jump); an operation that always
//             completes names itself
//   doc       one line for the listing and the manual
//
// A pattern is a rule in the style of superinstructions: operation names,
// each standing for the items of that operation. The first names the
// operation the item has on its own; each later one the operation the
// item at that place has once readied, fused or not, and covers as many
// items as that operation's own pattern (so «pushvar:read lit_add get_nip»
// is «i 1 + get nip», five items). "a|b" is either of two operations of the
// same length; ":q" adds a condition (see the optimizer): int, posint, num,
// float and lit on a literal, read on a variable read that is not the
// name of a store, linked on an "if", var on the word "var", and slot,
// dropped and added on a structured "endfor" by what its body begins with.
// A pattern that begins with its own operation is made elsewhere (by the
// in-place analysis) and only says which items the operation stands for.
//
// The rows' order is the enum's; nothing may depend on it beyond that
// (families are tied together by their patterns, not by enum arithmetic).
// Adding a fused operation is a row here and its body in process.cpp
// (and, when it needs readied operands, a case in the optimizer's
// setOperands).
#pragma once

#define ZARVEX_OPERATIONS(X)                                                                                    \
    /* Items on their own. */                                                                                   \
    X(OP_CALL, op_call, "", OP_CALL, "a predefined word run by its handler")                                    \
    X(OP_PUSH, op_push, "", OP_PUSH, "a literal pushed (one more holder of a string or list)")                  \
    X(OP_PUSHVAR, op_pushvar, "", OP_PUSHVAR, "a variable's value pushed")                                      \
    X(OP_USER, op_user, "", OP_USER, "a user word entered")                                                     \
    X(OP_BAD, op_bad, "", OP_BAD, "an item no rule runs (a definition header left in a body)")                 \
    /* Predefined words run inline in their common case (integers, enough values). */                           \
    X(OP_ADD, op_add, "", OP_CALL, "\"+\" of two numbers")                                                       \
    X(OP_SUB, op_sub, "", OP_CALL, "\"-\" of two numbers")                                                       \
    X(OP_MUL, op_mul, "", OP_CALL, "\"*\" of two numbers")                                                       \
    X(OP_LT, op_lt, "", OP_CALL, "\"<\" of two numbers")                                                         \
    X(OP_GT, op_gt, "", OP_CALL, "\">\" of two numbers")                                                         \
    X(OP_LE, op_le, "", OP_CALL, "\"<=\" of two numbers")                                                        \
    X(OP_GE, op_ge, "", OP_CALL, "\">=\" of two numbers")                                                        \
    X(OP_EQ, op_eq, "", OP_CALL, "\"==\" of two integers")                                                       \
    X(OP_NE, op_ne, "", OP_CALL, "\"!=\" of two integers")                                                       \
    X(OP_DUP, op_dup, "", OP_CALL, "\"dup\"")                                                                    \
    X(OP_DROP, op_drop, "", OP_CALL, "\"drop\"")                                                                 \
    X(OP_SWAP, op_swap, "", OP_CALL, "\"swap\"")                                                                 \
    X(OP_OVER, op_over, "", OP_CALL, "\"over\"")                                                                 \
    X(OP_IF, op_if, "", OP_CALL, "\"if\" with a frame on ifstack (its block is linked)")                        \
    X(OP_ELSE, op_else, "", OP_CALL, "\"else\" with a frame on ifstack")                                        \
    X(OP_ENDIF, op_endif, "", OP_CALL, "\"endif\" with a frame on ifstack")                                     \
    X(OP_ENDFOR, op_endfor, "", OP_CALL, "\"endfor\" of a loop over integers in the list of its \"for\"")      \
    X(OP_TAKEVAR, op_takevar, "", OP_TAKEVAR,                                                                   \
      "a variable read that moves a value only it holds to the stack (a loan, by the in-place analysis)")      \
    X(OP_MOD, op_mod, "", OP_CALL, "\"mod\" of two integers")                                                    \
    X(OP_NOT, op_not, "", OP_CALL, "\"not\" of a number")                                                        \
    X(OP_NIP, op_nip, "", OP_CALL, "\"nip\"")                                                                    \
    X(OP_GET, op_get, "", OP_CALL, "\"get\" of an element inside a list or string")                             \
    X(OP_SET, op_set, "", OP_CALL, "\"set\" in place on a sequence only the stack holds")                       \
    X(OP_CHAIN, op_chain, "", OP_CALL, "\"chain\" in place on a sequence only the stack holds")                 \
    /* An integer literal and the word after it, when the value below is a number. */                           \
    X(OP_LIT_ADD, op_lit_add, "push:int add", OP_PUSH, "«k +»")                                                 \
    X(OP_LIT_SUB, op_lit_sub, "push:int sub", OP_PUSH, "«k -»")                                                 \
    X(OP_LIT_MUL, op_lit_mul, "push:int mul", OP_PUSH, "«k *»")                                                 \
    X(OP_LIT_LT, op_lit_lt, "push:int lt", OP_PUSH, "«k <» of an integer")                                      \
    X(OP_LIT_GT, op_lit_gt, "push:int gt", OP_PUSH, "«k >» of an integer")                                      \
    X(OP_LIT_LE, op_lit_le, "push:int le", OP_PUSH, "«k <=» of an integer")                                     \
    X(OP_LIT_GE, op_lit_ge, "push:int ge", OP_PUSH, "«k >=» of an integer")                                     \
    X(OP_LIT_EQ, op_lit_eq, "push:int eq", OP_PUSH, "«k ==» of an integer")                                     \
    X(OP_LIT_NE, op_lit_ne, "push:int ne", OP_PUSH, "«k !=» of an integer")                                     \
    X(OP_LIT_MOD, op_lit_mod, "push:posint mod", OP_PUSH,                                                       \
      "«k mod» of an integer, k > 0 fixing a divisor (divisorMagic, number the bias)")                        \
    X(OP_LIT_CMP_IF, op_lit_cmp_if, "push:int lt|gt|le|ge|eq|ne if:linked", OP_PUSH,                            \
      "«k < if» and the like, the comparison as a range, the \"if\" with a frame")                            \
    /* "dup" before a fused literal operation. */                                                               \
    X(OP_DUP_LIT_ADD, op_dup_lit_add, "dup lit_add", OP_DUP, "«dup k +»")                                       \
    X(OP_DUP_LIT_SUB, op_dup_lit_sub, "dup lit_sub", OP_DUP, "«dup k -»")                                       \
    X(OP_DUP_LIT_MUL, op_dup_lit_mul, "dup lit_mul", OP_DUP, "«dup k *»")                                       \
    X(OP_DUP_LIT_LT, op_dup_lit_lt, "dup lit_lt", OP_DUP, "«dup k <»")                                          \
    X(OP_DUP_LIT_GT, op_dup_lit_gt, "dup lit_gt", OP_DUP, "«dup k >»")                                          \
    X(OP_DUP_LIT_LE, op_dup_lit_le, "dup lit_le", OP_DUP, "«dup k <=»")                                         \
    X(OP_DUP_LIT_GE, op_dup_lit_ge, "dup lit_ge", OP_DUP, "«dup k >=»")                                         \
    X(OP_DUP_LIT_EQ, op_dup_lit_eq, "dup lit_eq", OP_DUP, "«dup k ==»")                                         \
    X(OP_DUP_LIT_NE, op_dup_lit_ne, "dup lit_ne", OP_DUP, "«dup k !=»")                                         \
    X(OP_DUP_LIT_MOD, op_dup_lit_mod, "dup lit_mod", OP_DUP, "«dup k mod»")                                     \
    X(OP_DUP_LIT_CMP_IF, op_dup_lit_cmp_if, "dup lit_cmp_if", OP_DUP, "«dup k < if» with a frame")              \
    /* Updates in place and stores. */                                                                          \
    X(OP_VAR_UPDATE, op_var_update, "var_update push|pushnum|pushvar push|pushnum|pushvar set setvar", OP_TAKEVAR, \
      "«v a b set var v» (by the in-place analysis): the element replaced right in v's list")                 \
    X(OP_LIT_SWAP_SET, op_lit_swap_set, "push:lit swap set", OP_PUSH, "«k swap set»: s p -- s'")                \
    X(OP_SETVAR, op_setvar, "call:var pushvar", OP_CALL, "«var x»: the top into x's slot (number, varOffset)")  \
    X(OP_ENDWHILE, op_endwhile, "", OP_CALL, "\"endwhile\" with a frame on ifstack")                            \
    X(OP_LIT_CMP_ENDWHILE, op_lit_cmp_endwhile, "push:int lt|gt|le|ge|eq|ne endwhile", OP_PUSH,                 \
      "«k < endwhile» and the like, with a frame")                                                            \
    X(OP_PUT, op_put, "", OP_CALL, "\"put\" in place on a sequence only the stack holds")                       \
    X(OP_DEL, op_del, "", OP_CALL, "\"del\" in place on a sequence only the stack holds")                       \
    X(OP_TAKE_GET, op_take_get, "", OP_GET,                                                                     \
      "a \"get\" that hands its element out of the list (by the in-place analysis)")                          \
    X(OP_REFILL_SET, op_refill_set, "", OP_SET, "the \"set\" that puts a handed-out element back")              \
    X(OP_END, op_end, "", OP_END, "the end mark of a list: back to the caller, or the run is over")             \
    X(OP_PUSHNUM, op_pushnum, "push:num", OP_PUSHNUM, "a number literal, pushed without reference counting")    \
    /* Blocks without frames (static_blocks.cpp): jump is an item offset. */                                    \
    X(OP_IF_STATIC, op_if_static, "", OP_CALL, "\"if\" of a static block")                                      \
    X(OP_ELSE_STATIC, op_else_static, "", OP_ELSE_STATIC, "\"else\" of a static block")                         \
    X(OP_WHILE_STATIC, op_while_static, "", OP_CALL, "\"while\" of a static block")                             \
    X(OP_ENDWHILE_STATIC, op_endwhile_static, "", OP_CALL, "\"endwhile\" of a static block")                    \
    X(OP_LIT_CMP_IF_STATIC, op_lit_cmp_if_static, "push:int lt|gt|le|ge|eq|ne if_static", OP_PUSH,              \
      "«k < if» of a static block")                                                                           \
    X(OP_DUP_LIT_CMP_IF_STATIC, op_dup_lit_cmp_if_static, "dup lit_cmp_if_static", OP_DUP,                      \
      "«dup k < if» of a static block")                                                                       \
    X(OP_LIT_CMP_ENDWHILE_STATIC, op_lit_cmp_endwhile_static, "push:int lt|gt|le|ge|eq|ne endwhile_static",     \
      OP_PUSH, "«k < endwhile» of a static block")                                                            \
    X(OP_NOP, op_nop, "", OP_NOP, "the \"endif\" of a static block")                                            \
    X(OP_ENDFOR_STATIC, op_endfor_static, "", OP_ENDFOR_STATIC,                                                 \
      "\"endfor\" whose \"for\" is known: jump leads back into the body, the count pushed")                   \
    /* A variable read and the word after it (the variable is the second operand). */                           \
    X(OP_VAR_ADD, op_var_add, "pushvar:read add", OP_PUSHVAR, "«x +»")                                          \
    X(OP_VAR_SUB, op_var_sub, "pushvar:read sub", OP_PUSHVAR, "«x -»")                                          \
    X(OP_VAR_MUL, op_var_mul, "pushvar:read mul", OP_PUSHVAR, "«x *»")                                          \
    X(OP_VAR_LT, op_var_lt, "pushvar:read lt", OP_PUSHVAR, "«x <» of integers")                                 \
    X(OP_VAR_GT, op_var_gt, "pushvar:read gt", OP_PUSHVAR, "«x >» of integers")                                 \
    X(OP_VAR_LE, op_var_le, "pushvar:read le", OP_PUSHVAR, "«x <=» of integers")                                \
    X(OP_VAR_GE, op_var_ge, "pushvar:read ge", OP_PUSHVAR, "«x >=» of integers")                                \
    X(OP_VAR_EQ, op_var_eq, "pushvar:read eq", OP_PUSHVAR, "«x ==» of integers")                                \
    X(OP_VAR_NE, op_var_ne, "pushvar:read ne", OP_PUSHVAR, "«x !=» of integers")                                \
    X(OP_ENDFOR_ADDED_STATIC, op_endfor_added_static, "endfor_static:added", OP_ENDFOR_STATIC,                  \
      "a static \"endfor\" whose body begins with \"+\": the count added to the top")                         \
    X(OP_VAR_COPY, op_var_copy, "pushvar:read setvar", OP_PUSHVAR, "«x var y» with a number in x")             \
    X(OP_TAKEVAR_COPY, op_takevar_copy, "takevar:read setvar", OP_TAKEVAR,                                      \
      "«x var y» with a number in x, x a moving read")                                                        \
    X(OP_RANGE_FOR, op_range_for, "push:int call:tolist call:for", OP_PUSHNUM,                             \
      "«2 tolist for» or «3 tolist for» on numbers: the loop over them without their list")                  \
    X(OP_VAR_TAKEVAR, op_var_takevar, "pushvar:read takevar", OP_PUSHVAR,                                       \
      "«x x» whose second read moves: x's list or string lent to the stack, held twice")                     \
    X(OP_VAR_LIT_CMP_IF_STATIC, op_var_lit_cmp_if_static, "pushvar:read lit_cmp_if_static", OP_PUSHVAR,        \
      "«n 0 > if» of a static block on an integer variable")                                                  \
    X(OP_VAR_LIT_CMP_ENDWHILE_STATIC, op_var_lit_cmp_endwhile_static, "pushvar:read lit_cmp_endwhile_static",  \
      OP_PUSHVAR, "«n 0 > endwhile» of a static block on an integer variable")                                \
    /* A variable read before a fused literal operation, the result pushed. */                                  \
    X(OP_VAR_LIT_ADD, op_var_lit_add, "pushvar:read lit_add", OP_PUSHVAR, "«i k +»")                            \
    X(OP_VAR_LIT_SUB, op_var_lit_sub, "pushvar:read lit_sub", OP_PUSHVAR, "«i k -»")                            \
    X(OP_VAR_LIT_MUL, op_var_lit_mul, "pushvar:read lit_mul", OP_PUSHVAR, "«i k *»")                            \
    X(OP_VAR_LIT_LT, op_var_lit_lt, "pushvar:read lit_lt", OP_PUSHVAR, "«i k <»")                               \
    X(OP_VAR_LIT_GT, op_var_lit_gt, "pushvar:read lit_gt", OP_PUSHVAR, "«i k >»")                               \
    X(OP_VAR_LIT_LE, op_var_lit_le, "pushvar:read lit_le", OP_PUSHVAR, "«i k <=»")                              \
    X(OP_VAR_LIT_GE, op_var_lit_ge, "pushvar:read lit_ge", OP_PUSHVAR, "«i k >=»")                              \
    X(OP_VAR_LIT_EQ, op_var_lit_eq, "pushvar:read lit_eq", OP_PUSHVAR, "«i k ==»")                              \
    X(OP_VAR_LIT_NE, op_var_lit_ne, "pushvar:read lit_ne", OP_PUSHVAR, "«i k !=»")                              \
    X(OP_VAR_LIT_MOD, op_var_lit_mod, "pushvar:read lit_mod", OP_PUSHVAR, "«i k mod»")                          \
    /* Elements. */                                                                                             \
    X(OP_GET_NIP, op_get_nip, "get nip", OP_GET, "«get nip»: s p -- x")                                         \
    X(OP_MAX, op_max, "", OP_CALL, "\"max\" of two integers")                                                   \
    X(OP_MIN, op_min, "", OP_CALL, "\"min\" of two integers")                                                   \
    X(OP_VAR_VAR_GET_NIP, op_var_var_get_nip, "pushvar:read var_get_nip", OP_PUSHVAR,                          \
      "«s i get nip», s and i variables: the element pushed, s untouched")                                    \
    X(OP_ENDFOR_SLOT_STATIC, op_endfor_slot_static, "endfor_static:slot", OP_ENDFOR_STATIC,                     \
      "a static \"endfor\" whose body begins with «var j»: the count into j")                                 \
    X(OP_VAR_GET_NIP, op_var_get_nip, "pushvar:read get_nip", OP_PUSHVAR, "«i get nip» with a list on top")     \
    X(OP_VAR_OFFSET_GET_NIP, op_var_offset_get_nip, "pushvar:read offset_get_nip", OP_PUSHVAR,                 \
      "«s i 1 + get nip», s and i variables")                                                                 \
    X(OP_ENDFOR_DROPPED_STATIC, op_endfor_dropped_static, "endfor_static:dropped", OP_ENDFOR_STATIC,            \
      "a static \"endfor\" whose body begins with \"drop\": no count")                                        \
    /* A position «i k +» or «i k -» and the item that takes it. */                                             \
    X(OP_OFFSET_GET_NIP, op_offset_get_nip, "pushvar:read lit_add|lit_sub get_nip", OP_PUSHVAR,                 \
      "«i 1 + get nip» with a list on top")                                                                   \
    X(OP_OFFSET_TAKE_GET, op_offset_take_get, "pushvar:read lit_add|lit_sub take_get", OP_PUSHVAR,              \
      "«i 1 + get» handing the element out")                                                                  \
    X(OP_OFFSET_SET, op_offset_set, "pushvar:read lit_add|lit_sub set", OP_PUSHVAR, "«i 1 + set» in place")     \
    X(OP_OFFSET_REFILL_SET, op_offset_refill_set, "pushvar:read lit_add|lit_sub refill_set", OP_PUSHVAR,        \
      "«i 1 + set» putting a handed-out element back")                                                        \
    X(OP_VAR_LIT_ADD_STORE, op_var_lit_add_store, "pushvar:read lit_add setvar", OP_PUSHVAR,                    \
      "«i 1 + var j»: the sum straight into j")                                                               \
    X(OP_VAR_LIT_SUB_STORE, op_var_lit_sub_store, "pushvar:read lit_sub setvar", OP_PUSHVAR,                    \
      "«i 1 - var j»: the difference straight into j")                                                        \
    /* Division, and number literals where the integer forms do not apply. */                                   \
    X(OP_DIV, op_div, "", OP_CALL, "\"/\" of two numbers")                                                      \
    X(OP_NUM_LIT_ADD, op_num_lit_add, "push:float add", OP_PUSHNUM, "«0.5 +»")                                  \
    X(OP_NUM_LIT_SUB, op_num_lit_sub, "push:float sub", OP_PUSHNUM, "«0.5 -»")                                  \
    X(OP_NUM_LIT_MUL, op_num_lit_mul, "push:float mul", OP_PUSHNUM, "«0.5 *»")                                  \
    X(OP_NUM_LIT_DIV, op_num_lit_div, "push:num div", OP_PUSHNUM, "«k /»")                                      \
    /* "and" and "or" of two numbers (false only for the integer 0). */                                         \
    X(OP_AND, op_and, "", OP_CALL, "\"and\" of two numbers")                                                   \
    X(OP_OR, op_or, "", OP_CALL, "\"or\" of two numbers")                                                      \
    /* Sequences: the common cases of "slice", "reverse" and "head" inline. */                                 \
    X(OP_SLICE, op_slice, "", OP_CALL, "\"slice\" of a sequence by integer bounds inside it")                      \
    X(OP_SLICE_NIP, op_slice_nip, "slice nip", OP_SLICE,                                                        \
      "«slice nip»: s i n -- t, cut out of s in place when only the stack holds it")                          \
    X(OP_SLICE_NIP_CHAIN, op_slice_nip_chain, "slice nip chain", OP_SLICE_NIP,                                      \
      "«slice nip chain»: a s i n -- a', the piece of s appended to a list only the stack holds")            \
    X(OP_REVERSE, op_reverse, "", OP_CALL, "\"reverse\" in place on a sequence only the stack holds")            \
    X(OP_HEAD, op_head, "", OP_CALL, "\"head\" of a non-empty list")                                              \
    X(OP_HEAD_NIP, op_head_nip, "head nip", OP_HEAD, "«head nip»: s -- x")                                      \
    X(OP_LIT_TOLIST, op_lit_tolist, "push:posint call:tolist", OP_PUSHNUM,                                        \
      "«2 tolist» and the like, for a few values: the list made of them")                                    \
    X(OP_VAR_SET, op_var_set, "pushvar:read set", OP_PUSHVAR, "«i set» with the position in a variable")      \
    X(OP_LEN, op_len, "", OP_CALL, "\"len\" of a sequence")                                                          \
    X(OP_LEN_NIP, op_len_nip, "len nip", OP_LEN, "«len nip»: s -- n")                                            \
    X(OP_VAR_HEAD_NIP, op_var_head_nip, "pushvar:read head_nip", OP_PUSHVAR,                                   \
      "«s head nip» with s a variable: its first element pushed, s untouched")                               \
    X(OP_VAR_LEN_NIP, op_var_len_nip, "pushvar:read len_nip", OP_PUSHVAR,                                      \
      "«s len nip» with s a variable: its length pushed")                                                    \
    /* Two variable reads and the arithmetic word after them, the result pushed. */                              \
    X(OP_VAR_VAR_ADD, op_var_var_add, "pushvar:read var_add", OP_PUSHVAR, "«a b +» of two numbers")                \
    X(OP_VAR_VAR_SUB, op_var_var_sub, "pushvar:read var_sub", OP_PUSHVAR, "«a b -» of two numbers")                \
    X(OP_VAR_VAR_MUL, op_var_var_mul, "pushvar:read var_mul", OP_PUSHVAR, "«a b *» of two numbers")                \
    /* Two variable reads and the comparison after them, the answer pushed. */                                  \
    X(OP_VAR_VAR_LT, op_var_var_lt, "pushvar:read var_lt", OP_PUSHVAR, "«a b <» of two numbers")                   \
    X(OP_VAR_VAR_GT, op_var_var_gt, "pushvar:read var_gt", OP_PUSHVAR, "«a b >» of two numbers")                   \
    X(OP_VAR_VAR_LE, op_var_var_le, "pushvar:read var_le", OP_PUSHVAR, "«a b <=» of two numbers")                  \
    X(OP_VAR_VAR_GE, op_var_var_ge, "pushvar:read var_ge", OP_PUSHVAR, "«a b >=» of two numbers")                  \
    X(OP_VAR_VAR_EQ, op_var_var_eq, "pushvar:read var_eq", OP_PUSHVAR, "«a b ==» of two integers")                 \
    X(OP_VAR_VAR_NE, op_var_var_ne, "pushvar:read var_ne", OP_PUSHVAR, "«a b !=» of two integers")                 \
    X(OP_NUM_STORE, op_num_store, "push:num setvar", OP_PUSHNUM, "«1 var k»: the number straight into k")          \
    X(OP_NATIVE, op_native, "", OP_NATIVE,                                                                      \
      "the back edge of a loop the native tier runs; the item's own operation where its code does not")
