/*
 * Looks up the main window by label, then shows it before asking for focus.
 */
#include "lib/startup_hook.h"

namespace vcc::lib {

void onShellReady(shell::Shell& shell) {
  if (shell::Window* main = shell.window("main")) {
    main->show();
    main->focus();
  }
}

}  // namespace vcc::lib
