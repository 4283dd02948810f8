// The diagnostics of a source file that cannot be loaded: why the system
// refused it, and where the include that named it stands.
#pragma once

#include <cstdint>
#include <string>

namespace zarvex {

// For a file the system refused with the errno value error; parent is the
// index in sourceFiles of the file whose line names it (-1: the program).
std::string openFailureNote(const std::string& path, int error, int32_t parent, int32_t line);

// Why the system refused a file, in a few words: "there is no such file".
std::string refusalReason(int error);

// For a file that includes itself, directly or through others.
std::string includeCycleNote(const std::string& path, int32_t parent, int32_t line);

}  // namespace zarvex
