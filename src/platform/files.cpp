// The program's open files.
#include "platform/platform.hpp"

namespace zarvex::platform {

void closeAllFiles() {}

void emergencyCloseFiles() {}

}  // namespace zarvex::platform
