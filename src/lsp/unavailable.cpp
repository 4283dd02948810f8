// The language server of a build made without nlohmann-json3-dev.
#include <cstdio>

#include "lsp/server.hpp"

namespace zarvex::lsp {

int serve() {
    std::fputs("zarvex: this build has no language server (nlohmann-json3-dev was not installed when it was built)\n",
               stderr);
    return 2;
}

}  // namespace zarvex::lsp
