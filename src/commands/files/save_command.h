// The save_pgn_file command: the page's text written where the user chooses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/task_pool.h"
#include "shell/shell.h"

namespace vcc::commands::files {

// Largest text the page may have written; a whole annotated game is far below it.
inline constexpr std::size_t kMaxSavedTextBytes = 8 * 1024 * 1024;

// Why `text` may not be written as a PGN file (too large, not UTF-8, binary
// control characters), or nullopt when it may.
std::optional<std::string> savedTextProblem(std::string_view text);

// A plain file name from the page's suggestion: no folders, no control
// characters, at most 100 bytes before ".pgn", which it always ends with.
std::string safePgnFileName(std::string_view suggested);

// Writes `text` to a temporary file beside `path`, then renames it over
// `path`, so a failed write never leaves half a file. Answers the path, or
// "Failed to save file: …".
shell::CommandResult writeTextFile(const std::string& path, std::string_view text);

// {text, suggestedName} -> the saved path, or null when the dialog is cancelled.
shell::CommandHandler savePgnFileCommand(shell::FileDialog& dialog, std::shared_ptr<TaskPool> pool);

}  // namespace vcc::commands::files
