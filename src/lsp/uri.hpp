// file: URIs and paths.
#pragma once

#include <string>

namespace zarvex::lsp {

// The absolute path of a file: URI, "" for any other URI.
std::string pathOfUri(const std::string& uri);
// The file: URI of an absolute path.
std::string uriOfPath(const std::string& path);

}  // namespace zarvex::lsp
