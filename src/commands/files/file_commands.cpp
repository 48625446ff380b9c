/*
 * Implements the two commands that let the user pick a file and send its content to the page. A
 * shared factory builds both handlers: the handler opens the dialog, the dialog's callback posts a
 * task to the pool, and the task runs the given read function and answers through the reply. The
 * read functions differ only in how they check and package the bytes.
 */
#include "commands/files/file_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "commands/files/encoding.h"

namespace vcc::commands::files {

namespace {

using shell::CommandResult;

// The file's bytes, or the system's error text in `error`.
std::optional<std::string> readWholeFile(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before any data arrived; nothing is lost by trying again.
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  // An empty file gives an empty string, not nullopt, so it counts as read.
  return bytes;
}

// The read function is a plain pointer, so the tasks can copy it freely. The dialog is captured by
// reference and must outlive the handler, while the pool is shared.
shell::CommandHandler pickerCommand(std::string filterName, std::vector<std::string> extensions,
                                    CommandResult (*readFile)(const std::string&),
                                    shell::FileDialog& dialog, std::shared_ptr<TaskPool> pool) {
  return [filters = std::vector<shell::FileFilter>{{std::move(filterName), std::move(extensions)}},
          readFile, &dialog, pool](const shell::Json&, shell::Reply reply) {
    dialog.pickFile(filters, [readFile, pool, reply = std::move(reply)](std::optional<std::string> path) {
      if (!path) return reply(CommandResult::success(nullptr));
      // The reply is called from the task, after the handler and the dialog callback may long have
      // returned.
      pool->post([readFile, path = std::move(*path), reply] { reply(readFile(path)); });
    });
  };
}

}  // namespace

CommandResult readPgnFile(const std::string& path) {
  std::string error;
  auto text = readWholeFile(path, error);
  if (!text) return CommandResult::failure("Failed to read file: " + error);
  // Checked before the text is put into a JSON result, which has to be UTF-8.
  if (const auto bad = firstInvalidUtf8(*text))
    return CommandResult::failure("Failed to read file: stream did not contain valid UTF-8 (byte " +
                                  std::to_string(*bad) + ")");
  return CommandResult::success(std::move(*text));
}

CommandResult readImageFile(const std::string& path) {
  std::string error;
  const auto bytes = readWholeFile(path, error);
  if (!bytes) return CommandResult::failure("Failed to read image: " + error);
  // The type comes from the path's suffix alone; the bytes are not inspected.
  return CommandResult::success("data:" + std::string(imageMimeType(path)) + ";base64," + base64Encode(*bytes));
}

shell::CommandHandler openPgnFileCommand(shell::FileDialog& dialog, std::shared_ptr<TaskPool> pool) {
  return pickerCommand("PGN files", {"pgn", "txt"}, readPgnFile, dialog, std::move(pool));
}

shell::CommandHandler openImageFileCommand(shell::FileDialog& dialog, std::shared_ptr<TaskPool> pool) {
  return pickerCommand("Image files", {"png", "jpg", "jpeg", "webp", "gif"}, readImageFile, dialog,
                       std::move(pool));
}

}  // namespace vcc::commands::files
