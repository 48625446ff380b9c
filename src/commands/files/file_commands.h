// The file-picker commands open_pgn_file and open_image_file.
#pragma once

#include <memory>
#include <string>

#include "commands/task_pool.h"
#include "shell/shell.h"

namespace vcc::commands::files {

// The whole file as UTF-8 text, or "Failed to read file: …".
shell::CommandResult readPgnFile(const std::string& path);

// The whole file as a data: URL, or "Failed to read image: …".
shell::CommandResult readImageFile(const std::string& path);

// Both show `dialog` (call them on the main loop) and read the chosen file on
// `pool`; a cancelled dialog answers null.
shell::CommandHandler openPgnFileCommand(shell::FileDialog& dialog, std::shared_ptr<TaskPool> pool);
shell::CommandHandler openImageFileCommand(shell::FileDialog& dialog, std::shared_ptr<TaskPool> pool);

}  // namespace vcc::commands::files
