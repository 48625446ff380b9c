// The relay commands stream_get and stream_analysis.
#pragma once

#include <memory>

#include "commands/task_pool.h"
#include "shell/shell.h"

namespace vcc::commands::sse {

// Each invocation becomes one task on `pool`; `events` must outlive the pool.
shell::CommandHandler streamGetCommand(shell::EventSink& events, std::shared_ptr<TaskPool> pool);
shell::CommandHandler streamAnalysisCommand(shell::EventSink& events, std::shared_ptr<TaskPool> pool);

}  // namespace vcc::commands::sse
