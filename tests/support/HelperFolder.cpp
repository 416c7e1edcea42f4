// Test executables live apart from the program: its helpers (the schedule reader, the modules)
// are found in the build's program folder.
#include "common/AppPaths.h"

namespace {
const bool helperFolderSet = [] {
    AppPaths::setHelperFolder(QStringLiteral(TAVOLI_PROGRAM_DIR));
    return true;
}();
} // namespace
