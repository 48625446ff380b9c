/*
 * Turns the two shell commands into pool tasks that run relayStream. Both share relayCommand and
 * differ in their name and in whether a body is read; arguments are read at once on the calling
 * thread, and the reply then comes from a worker when the stream ends.
 */
#include "commands/sse/stream_commands.h"

#include <exception>

#include "commands/arguments.h"
#include "commands/sse/relay.h"

namespace vcc::commands::sse {

namespace {

shell::CommandHandler relayCommand(const char* name, bool withBody, shell::EventSink& events,
                                   std::shared_ptr<TaskPool> pool) {
  // `name` is kept as a bare pointer, so it must outlive the handler, as the literals passed below
  // do.
  return [name, withBody, &events, pool](const shell::Json& args, shell::Reply reply) {
    ArgumentReader read(name, args);
    StreamRequest request;
    request.url = read.text("url");
    if (withBody) request.jsonBody = read.text("body");
    request.token = read.text("token");
    request.jobId = read.text("jobId");
    if (read.error()) return reply(shell::CommandResult::failure(*read.error()));

    // The task must not own the pool: its last owner would wait for itself.
    pool->post([request = std::move(request), reply = std::move(reply), &events,
                &abort = pool->stopping()] {
      // An exception leaving a pool task would end the program, so it becomes a failure reply.
      try {
        reply(relayStream(request, events, abort));
      } catch (const std::exception& e) {
        reply(shell::CommandResult::failure(std::string("Stream error: ") + e.what()));
      }
    });
  };
}

}  // namespace

shell::CommandHandler streamGetCommand(shell::EventSink& events, std::shared_ptr<TaskPool> pool) {
  return relayCommand("stream_get", false, events, std::move(pool));
}

shell::CommandHandler streamAnalysisCommand(shell::EventSink& events, std::shared_ptr<TaskPool> pool) {
  return relayCommand("stream_analysis", true, events, std::move(pool));
}

}  // namespace vcc::commands::sse
