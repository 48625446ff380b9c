/*
 * Saves text from the page to a file the user picks. The handler checks the arguments and the text
 * first, then opens the dialog with a cleaned-up name, and the dialog's callback posts the write
 * to the pool. The write goes through a temporary file that replaces the target only once it is
 * complete. Each path ends in one reply: the saved path, null after a cancel, or a failure text.
 */
#include "commands/files/save_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/arguments.h"
#include "commands/files/encoding.h"

namespace vcc::commands::files {

using shell::CommandResult;

std::optional<std::string> savedTextProblem(std::string_view text) {
  if (text.size() > kMaxSavedTextBytes)
    return "the text is " + std::to_string(text.size()) + " bytes, more than the " +
           std::to_string(kMaxSavedTextBytes) + " a PGN file may have";
  if (const auto bad = firstInvalidUtf8(text)) return "the text is not valid UTF-8 (byte " + std::to_string(*bad) + ")";
  // Bytes from 0x80 up pass, since the check above has shown them to be parts of valid characters.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
      return "the text holds a control character (byte " + std::to_string(i) + ")";
  }
  return std::nullopt;
}

// For example, `games/a:b.PGN` loses its folder, becomes `a_b.PGN`, then `a_b`, and is returned as
// `a_b.pgn`.
std::string safePgnFileName(std::string_view suggested) {
  // Only the last path component counts; the dialog chooses the folder.
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
    suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char ch : suggested) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == ':' || ch == '*' || ch == '?' || ch == '"' || ch == '<' || ch == '>' ||
        ch == '|')
      name += '_';
    else
      name += ch;
  }
  auto lower = name;
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The suffix is removed before trimming and added again at the end, so it is not doubled and `x
  // .pgn` loses its inner space. A bare `.pgn` becomes empty and falls back to `game`.
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".pgn") == 0) name.resize(name.size() - 4);
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.size() > 100) {
    // With 99 ASCII letters and a two-byte character, the cut at 100 leaves half of that
    // character; the loop drops it and 99 bytes remain.
    name.resize(100);
    // Never end inside a multi-byte character.
    while (!name.empty() && firstInvalidUtf8(name)) name.pop_back();
  }
  if (name.empty()) name = "game";
  return name + ".pgn";
}

CommandResult writeTextFile(const std::string& path, std::string_view text) {
  const auto fail = [](const std::string& why) { return CommandResult::failure("Failed to save file: " + why); };
  // The temporary file lies in the target's folder because rename works only within one file
  // system. mkostemp writes the real name over the X's in this string, which the later calls use.
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The text is copied before close and unlink, which may change errno.
      const std::string why = std::strerror(errno);
      close(fd);
      unlink(temp.c_str());
      return fail(why);
    }
    // write may accept only part of the text; the loop goes on from there.
    written += static_cast<std::size_t>(n);
  }
  // A saved file is readable by the user's other programs, like any file they save.
  fchmod(fd, 0644);
  // The data is flushed to disk before the rename, so the final name does not come to stand for
  // content that is not yet stored.
  if (fsync(fd) != 0 || close(fd) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temp.c_str());
    return fail(why);
  }
  // rename replaces an existing file in one step: other programs see the old content or the new,
  // not a mixture.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temp.c_str());
    return fail(why);
  }
  return CommandResult::success(path);
}

shell::CommandHandler savePgnFileCommand(shell::FileDialog& dialog, std::shared_ptr<TaskPool> pool) {
  return [&dialog, pool](const shell::Json& args, shell::Reply reply) {
    ArgumentReader read("save_pgn_file", args);
    auto text = read.text("text");
    const auto suggested = read.text("suggestedName");
    if (read.error()) return reply(CommandResult::failure(*read.error()));
    // Refused before the dialog opens, so the user is not asked to choose a place for text that
    // cannot be saved.
    if (const auto problem = savedTextProblem(text))
      return reply(CommandResult::failure("Failed to save file: " + *problem));
    dialog.pickSaveFile({{"PGN files", {"pgn"}}}, safePgnFileName(suggested),
                        [pool, text = std::move(text), reply = std::move(reply)](std::optional<std::string> path) {
                          if (!path) return reply(CommandResult::success(nullptr));
                          pool->post([path = std::move(*path), text, reply] { reply(writeTextFile(path, text)); });
                        });
  };
}

}  // namespace vcc::commands::files
