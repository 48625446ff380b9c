/*
 * Builds the map from command name to handler and hands one task pool to all of them. The local
 * pointer ends with the function, so the pool then lives on through the copies the handlers keep.
 */
#include "commands/commands.h"

#include <memory>

#include "commands/files/file_commands.h"
#include "commands/files/save_command.h"
#include "commands/sse/stream_commands.h"
#include "commands/task_pool.h"

namespace vcc::commands {

shell::CommandTable makeCommandTable(shell::EventSink& events, shell::FileDialog& dialog) {
  auto pool = std::make_shared<TaskPool>();
  return {
      {"stream_get", sse::streamGetCommand(events, pool)},
      {"stream_analysis", sse::streamAnalysisCommand(events, pool)},
      {"open_pgn_file", files::openPgnFileCommand(dialog, pool)},
      {"open_image_file", files::openImageFileCommand(dialog, pool)},
      {"save_pgn_file", files::savePgnFileCommand(dialog, pool)},
  };
}

}  // namespace vcc::commands
