// The language server: zarvex --lsp.
#pragma once

namespace zarvex::lsp {

// Serves the Language Server Protocol on standard input and output until
// the editor says exit or the input ends; returns the exit status (0 after
// a shutdown request, 1 otherwise). A build without the JSON library
// says so on standard error and returns 2.
int serve();

}  // namespace zarvex::lsp
