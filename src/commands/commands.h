// The host's own commands, by name, for the shell's dispatcher.
#pragma once

#include "shell/shell.h"

namespace vcc::commands {

// stream_get, stream_analysis, open_pgn_file, open_image_file and
// save_pgn_file. Handlers are called on the main loop and return at once;
// their work runs on a task pool owned by the table, which aborts running
// relays when the last handler is destroyed. `events` and `dialog` must outlive the table.
shell::CommandTable makeCommandTable(shell::EventSink& events, shell::FileDialog& dialog);

}  // namespace vcc::commands
