// The history file of the interactive mode: one entry a line. It is read
// and written only when it is a regular file (a FIFO or a device of that
// name is left alone), and opened without waiting, so that nothing there
// can hold up the session.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zarvex::platform {

// The entries of the file, oldest first; none when it is missing or not a
// regular file.
std::vector<std::string> readHistoryFile(const char* path);
// Adds entry at the end (creating the file), then keeps the last `kept`
// entries once the file has grown well past them.
void appendHistoryFile(const char* path, const std::string& entry, size_t kept);

}  // namespace zarvex::platform
