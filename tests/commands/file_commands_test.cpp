/*
 * Tests the file commands on real files, from the small helpers up to whole commands taken from
 * the table. Base64, image type, UTF-8 and file name rules are checked directly with input and
 * output pairs. The open and save commands run through invoke, where a ScriptedDialog stands in
 * for the user's choice and records what it was shown. Each test that needs files makes its own
 * TempDir, so tests share nothing on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "commands/commands.h"
#include "commands/files/encoding.h"
#include "commands/files/file_commands.h"
#include "commands/files/save_command.h"
#include "commands/recording_sink.h"

namespace vcc::commands::files {
namespace {

namespace fs = std::filesystem;
using shell::Json;

// Owns a fresh folder for one test and deletes it with its contents at the end of the scope, also
// when an assertion returns early. A copy would delete the same folder, so it is kept as a local
// variable.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char name[] = "/tmp/vcc-files-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const auto path = (path_ / name).string();
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
  // The three-byte case has an explicit length because its text starts with a zero byte. Its bits
  // 000000 001111 111111 111110 are 0, 15, 63 and 62, giving "AP/+" and covering both
  // non-alphanumeric characters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {std::string("\x00\xFF\xFE", 3), "AP/+"}, {"\xFB\xEF", "++8="},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base64Encode(in), out);
  // 100 bytes encode to 136 characters, beyond the 76 at which MIME encoders break lines.
  EXPECT_EQ(base64Encode(std::string(100, 'a')).find('\n'), std::string::npos);
}

TEST(ImageMimeType, FollowsTheLowerCasedSuffix) {
  // Only the last suffix counts, so "a.gif.txt" is not a GIF, and a name without a dot has none
  // even if it reads "jpg". Whatever is not recognised falls back to image/png.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/p/a.png", "image/png"},   {"/p/a.PNG", "image/png"},     {"/p/a.jpg", "image/jpeg"},
      {"/p/A.JPEG", "image/jpeg"}, {"/p/a.JpG", "image/jpeg"},    {"/p/a.webp", "image/webp"},
      {"/p/a.GIF", "image/gif"},   {"/p/a.bmp", "image/png"},     {"/p/noext", "image/png"},
      {"/p/a.gif.txt", "image/png"}, {"/p/jpg", "image/png"},
  };
  for (const auto& [path, mime] : cases) EXPECT_EQ(imageMimeType(path), mime) << path;
}

// The result is the offset where the bad sequence starts, not where it breaks off: "ab\xC3" gives
// 2, the lead byte, although the missing byte would be at 3.
TEST(Utf8Validation, FindsTheFirstInvalidByte) {
  EXPECT_EQ(firstInvalidUtf8("plain \xC3\xA9 \xF0\x9F\x98\x80"), std::nullopt);
  EXPECT_EQ(firstInvalidUtf8(""), std::nullopt);
  EXPECT_EQ(firstInvalidUtf8("Jos\xE9"), 3u);          // Windows-1252 é
  EXPECT_EQ(firstInvalidUtf8("ab\xC3"), 2u);           // cut off
  EXPECT_EQ(firstInvalidUtf8("\xED\xA0\x80"), 0u);     // surrogate
  EXPECT_EQ(firstInvalidUtf8("x\xC0\xAF"), 1u);        // overlong
  EXPECT_EQ(firstInvalidUtf8("\xF4\x90\x80\x80"), 0u); // above U+10FFFF
}

TEST(ReadPgnFile, ReturnsTheTextUnchanged) {
  TempDir dir;
  // CRLF line ends, a two-byte character and trailing blanks would each reveal a conversion or a
  // trim.
  const std::string pgn = "[Event \"R\xC3\xA9ti\"]\r\n\r\n1. e4 e5 *\n  ";
  const auto result = readPgnFile(dir.write("game.pgn", pgn));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.value, Json(pgn));
}

TEST(ReadPgnFile, FailsOnWhatIsNotReadableUtf8Text) {
  TempDir dir;
  // Three different failures: contents that are not UTF-8, a file that cannot be opened, and a
  // folder, which Linux lets a program open for reading but not read.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {dir.write("cp1252.pgn", "[White \"Jos\xE9 Ra\xFAl Capablanca\"]\n"), "valid UTF-8"},
      {(dir.path() / "missing.pgn").string(), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
  };
  for (const auto& [path, reason] : cases) {
    const auto result = readPgnFile(path);
    EXPECT_FALSE(result.ok);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(result.error.rfind("Failed to read file: ", 0), 0u) << result.error;
    EXPECT_NE(result.error.find(reason), std::string::npos) << result.error;
  }
}

TEST(ReadImageFile, ReturnsADataUrl) {
  TempDir dir;
  // An empty file is a success with nothing after the comma, not an error.
  EXPECT_EQ(readImageFile(dir.write("empty.png", "")).value, Json("data:image/png;base64,"));
  // FF D8 FF splits into 63, 61, 35 and 63, which Base64 writes as "/9j/".
  EXPECT_EQ(readImageFile(dir.write("photo.JPEG", "\xFF\xD8\xFF")).value, Json("data:image/jpeg;base64,/9j/"));
  EXPECT_EQ(readImageFile(dir.write("odd.bmp", "BM")).value, Json("data:image/png;base64,Qk0="));

  const auto missing = readImageFile((dir.path() / "gone.gif").string());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "Failed to read image: No such file or directory");
}

// Answers every dialog with a fixed choice and remembers the filters shown.
class ScriptedDialog : public shell::FileDialog {
 public:
  explicit ScriptedDialog(std::optional<std::string> choice) : choice_(std::move(choice)) {}
  void pickFile(const std::vector<shell::FileFilter>& filters,
                std::function<void(std::optional<std::string>)> done) override {
    shown = filters;
    // Answers before pickFile returns, so a command under test needs no event loop.
    done(choice_);
  }
  void pickSaveFile(const std::vector<shell::FileFilter>& filters, const std::string& suggestedName,
                    std::function<void(std::optional<std::string>)> done) override {
    shown = filters;
    suggested = suggestedName;
    done(choice_);
  }
  // Stays empty until a dialog is opened with filters, which lets a test prove that none was
  // shown.
  std::vector<shell::FileFilter> shown;
  std::optional<std::string> suggested;

 private:
  std::optional<std::string> choice_;
};

// Runs one command as the host would and returns its answer. The sink, table and promise are
// local, so the handler must be finished with them once it has answered.
shell::CommandResult invoke(shell::FileDialog& dialog, const std::string& command, const Json& args = Json::object()) {
  testing_support::RecordingSink sink;
  auto table = makeCommandTable(sink, dialog);
  std::promise<shell::CommandResult> answer;
  table.at(command)(args, [&](shell::CommandResult r) { answer.set_value(std::move(r)); });
  // Waits for the answer, so a command that gives none hangs the test here; one that answers twice
  // makes set_value throw.
  return answer.get_future().get();
}

TEST(FilePickerCommands, ShowTheirFilterAndReadTheChosenFile) {
  TempDir dir;
  // The upper-case suffix shows that the chosen file is read whatever the case of its ending.
  ScriptedDialog pgnDialog(dir.write("g.PGN", "1. d4 *"));
  EXPECT_EQ(invoke(pgnDialog, "open_pgn_file").value, Json("1. d4 *"));
  ASSERT_EQ(pgnDialog.shown.size(), 1u);
  EXPECT_EQ(pgnDialog.shown[0].name, "PGN files");
  EXPECT_EQ(pgnDialog.shown[0].extensions, (std::vector<std::string>{"pgn", "txt"}));

  ScriptedDialog imageDialog(dir.write("i.gif", "GIF"));
  EXPECT_EQ(invoke(imageDialog, "open_image_file").value, Json("data:image/gif;base64,R0lG"));
  ASSERT_EQ(imageDialog.shown.size(), 1u);
  EXPECT_EQ(imageDialog.shown[0].name, "Image files");
  EXPECT_EQ(imageDialog.shown[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "gif"}));
}

// Cancelling counts as success with a null value, so the page can tell it from a failure.
TEST(FilePickerCommands, CancelAnswersNull) {
  for (const char* command : {"open_pgn_file", "open_image_file"}) {
    ScriptedDialog cancelled(std::nullopt);
    const auto result = invoke(cancelled, command);
    EXPECT_TRUE(result.ok) << command;
    EXPECT_TRUE(result.value.is_null()) << command;
  }
}

// Binary mode and stream iterators keep every byte, so line ends and blanks can be compared
// exactly.
std::string readBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SavePgnFile, WritesTheTextWhereTheDialogChose) {
  TempDir dir;
  const auto target = (dir.path() / "analysis.pgn").string();
  // Mixed CRLF and LF line ends and a non-ASCII name check that saving does not alter the text.
  const std::string pgn = "[White \"Jos\xC3\xA9\"]\r\n\r\n1. e4 { best } (1. d4) e5 *\n";
  ScriptedDialog dialog(target);
  const auto result = invoke(dialog, "save_pgn_file", Json{{"text", pgn}, {"suggestedName", "Carlsen vs Nakamura"}});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.value, Json(target));
  EXPECT_EQ(readBack(target), pgn);
  // The suffix is added before the dialog sees the name, while the file goes to the path the
  // dialog returned.
  EXPECT_EQ(dialog.suggested, "Carlsen vs Nakamura.pgn");
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].extensions, (std::vector<std::string>{"pgn"}));
  // Only the file itself is left in the folder: the temporary one was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(SavePgnFile, ReplacesAnExistingFileWhole) {
  TempDir dir;
  // The old file has 5000 bytes and the new text 7, so anything left of the old contents would
  // show in the comparison.
  const auto target = dir.write("old.pgn", std::string(5000, 'x'));
  ScriptedDialog dialog(target);
  ASSERT_TRUE(invoke(dialog, "save_pgn_file", Json{{"text", "1. e4 *"}, {"suggestedName", "g"}}).ok);
  EXPECT_EQ(readBack(target), "1. e4 *");
}

TEST(SavePgnFile, CancelAnswersNullAndWritesNothing) {
  TempDir dir;
  ScriptedDialog cancelled(std::nullopt);
  const auto result = invoke(cancelled, "save_pgn_file", Json{{"text", "1. e4 *"}, {"suggestedName", "g.pgn"}});
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.value.is_null());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SavePgnFile, RefusesWhatIsNotAPgnTextBeforeAnyDialog) {
  struct Case {
    Json args;
    std::string error;
  };
  // Some entries hold just a part of the message. One byte over kMaxSavedTextBytes is the smallest
  // size to be refused. The explicit length 10 keeps the text after the zero byte, which sits at
  // offset 6, right after "1. e4 ".
  const std::vector<Case> cases = {
      {Json{{"suggestedName", "g"}}, "invalid args for save_pgn_file: missing argument `text`"},
      {Json{{"text", 5}, {"suggestedName", "g"}}, "invalid args for save_pgn_file: argument `text` must be a string"},
      {Json{{"text", "1. e4"}}, "invalid args for save_pgn_file: missing argument `suggestedName`"},
      {Json::array(), "invalid args for save_pgn_file: arguments must be a JSON object"},
      {Json{{"text", std::string(kMaxSavedTextBytes + 1, 'e')}, {"suggestedName", "g"}}, "more than the"},
      {Json{{"text", std::string("1. e4 \x00 e5", 10)}, {"suggestedName", "g"}}, "control character (byte 6)"},
      {Json{{"text", "\x1B[31m"}, {"suggestedName", "g"}}, "control character (byte 0)"},
  };
  for (const auto& c : cases) {
    // The choice points into a folder that should not exist, so a command that wrongly went on
    // would fail with a different message.
    ScriptedDialog dialog(std::string("/nonexistent/never.pgn"));
    const auto result = invoke(dialog, "save_pgn_file", c.args);
    EXPECT_FALSE(result.ok) << c.error;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    EXPECT_TRUE(dialog.shown.empty()) << "no dialog for " << c.error;
  }
  // Bytes that are not UTF-8 never come from the page's strings, but the check stands on its own.
  EXPECT_NE(savedTextProblem("Jos\xE9").value_or("").find("not valid UTF-8 (byte 3)"), std::string::npos);
  // Tab, carriage return and line feed are the control characters a PGN text may contain here.
  EXPECT_EQ(savedTextProblem("a\tb\r\nc"), std::nullopt);
}

TEST(SavePgnFile, AFailedWriteNamesTheReasonAndLeavesNoFile) {
  TempDir dir;
  // The parent folder is missing, so the write fails after the dialog has already given its
  // answer.
  ScriptedDialog dialog((dir.path() / "missing-folder" / "g.pgn").string());
  const auto result = invoke(dialog, "save_pgn_file", Json{{"text", "1. e4 *"}, {"suggestedName", "g"}});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Failed to save file: No such file or directory");
  // Also shows that the missing folder was not created along the way.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SafePgnFileName, KeepsAPlainNameEndingInPgn) {
  // Folder parts are cut at either kind of slash, and a name with nothing usable left becomes
  // "game.pgn". The stem is limited to 100 bytes without splitting a character: 99 n's plus a
  // two-byte é would make 101, so the é goes and 99 remain. The literal "\x01" "c" is in two
  // pieces because "\x01c" would read as one escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Carlsen vs Nakamura", "Carlsen vs Nakamura.pgn"},
      {"game.PGN", "game.pgn"},
      {"../../etc/passwd", "passwd.pgn"},
      {"C:\\Users\\x\\a.pgn", "a.pgn"},
      {"a\nb\x01" "c", "a_b_c.pgn"},
      {"what? <yes>|no*", "what_ _yes__no_.pgn"},
      {"", "game.pgn"},
      {"..", "game.pgn"},
      {".hidden", "hidden.pgn"},
      {"dir/", "game.pgn"},
      {std::string(150, 'n'), std::string(100, 'n') + ".pgn"},
      {std::string(99, 'n') + "\xC3\xA9\xC3\xA9", std::string(99, 'n') + ".pgn"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(safePgnFileName(in), out) << in;
}

}  // namespace
}  // namespace vcc::commands::files
