// Runs once the shell's event loop is ready and the main window exists.
#pragma once

#include "shell/shell.h"

namespace vcc::lib {

// Shows the window labelled "main" and gives it the focus; a missing window
// is skipped and failures are ignored, so the hook never fails.
void onShellReady(shell::Shell& shell);

}  // namespace vcc::lib
