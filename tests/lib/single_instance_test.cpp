#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "lib/single_instance.h"

namespace vcc::single_instance {
namespace {

namespace fs = std::filesystem;

class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vcc-si-XXXXXX";
    dir_ = mkdtemp(name);
    path_ = (dir_ / "app.sock").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  LinkServer::Receiver collect() {
    return [this](std::string payload) {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(payload));
    };
  }
  std::vector<std::string> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  fs::path dir_;
  std::string path_;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

TEST_F(SingleInstance, HandsAPayloadToTheRunningInstance) {
  std::string error;
  auto server = LinkServer::start(path_, collect(), error);
  ASSERT_TRUE(server) << error;
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string payload = "[\"orvalis://x?fen=rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR%20w\"]";
  EXPECT_TRUE(handOff(path_, payload));
  EXPECT_TRUE(handOff(path_, "second"));
  EXPECT_EQ(received(), (std::vector<std::string>{payload, "second"}));
}

TEST_F(SingleInstance, NothingListeningMeansNoHandOff) {
  EXPECT_FALSE(handOff(path_, "link"));
  std::string error;
  { auto server = LinkServer::start(path_, collect(), error); }
  EXPECT_FALSE(fs::exists(path_)) << "a stopped instance removes its socket";
  EXPECT_FALSE(handOff(path_, "link"));
}

TEST_F(SingleInstance, OnlyOneInstanceListens) {
  std::string error;
  auto first = LinkServer::start(path_, collect(), error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(LinkServer::start(path_, collect(), error));
  EXPECT_NE(error.find("another instance"), std::string::npos) << error;
  EXPECT_TRUE(handOff(path_, "still the first"));
  EXPECT_EQ(received(), std::vector<std::string>{"still the first"});
}

TEST_F(SingleInstance, ReplacesAStaleSocketButNoOtherFile) {
  // A socket file left behind by an instance that died.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path_.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);

  std::string error;
  auto server = LinkServer::start(path_, collect(), error);
  ASSERT_TRUE(server) << error;
  EXPECT_TRUE(handOff(path_, "after crash"));
  server.reset();

  const auto regular = (dir_ / "plain").string();
  { std::FILE* f = std::fopen(regular.c_str(), "w"); std::fclose(f); }
  EXPECT_FALSE(LinkServer::start(regular, collect(), error));
  EXPECT_TRUE(fs::is_regular_file(regular));
}

TEST_F(SingleInstance, TakesALinkAsLongAsAnArgumentButRefusesFarLargerPayloads) {
  std::string error;
  auto server = LinkServer::start(path_, collect(), error);
  ASSERT_TRUE(server) << error;
  // The longest single argument Linux passes to a program: a link carrying a long annotated game.
  const std::string longLink = "[\"orvalis://analyze?pgn=" + std::string(128 * 1024, 'e') + "\"]";
  EXPECT_TRUE(handOff(path_, longLink));
  EXPECT_FALSE(handOff(path_, std::string(2 * 1024 * 1024, 'x')));
  EXPECT_TRUE(handOff(path_, "ok"));
  EXPECT_EQ(received(), (std::vector<std::string>{longLink, "ok"}));
}

TEST_F(SingleInstance, IgnoresPeersOfAnotherUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::string error;
  auto server = LinkServer::start(path_, collect(), error);
  ASSERT_TRUE(server) << error;
  // Open the way through the file system so that only the peer check stands.
  chmod(dir_.c_str(), 0755);
  chmod(path_.c_str(), 0666);
  const pid_t child = fork();
  if (child == 0) {
    if (setuid(65534) != 0) _exit(2);
    _exit(handOff(path_, "foreign") ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's hand-off was taken";
  EXPECT_TRUE(received().empty());
}

TEST_F(SingleInstance, SocketPathPrefersAPrivateRuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  const std::string name = "vcc-test-" + std::to_string(getpid());
  const std::string fallbackDir = "/tmp/" + name + "-" + std::to_string(getuid());
  std::string error;

  chmod(dir_.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  EXPECT_EQ(socketPath(name, error), (dir_ / (name + ".sock")).string());

  // A runtime folder others can enter is not used.
  chmod(dir_.c_str(), 0755);
  EXPECT_EQ(socketPath(name, error), fallbackDir + "/" + name + ".sock");
  struct stat st {};
  ASSERT_EQ(lstat(fallbackDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Nor is a fallback folder that someone made public beforehand.
  chmod(fallbackDir.c_str(), 0777);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(socketPath(name, error), std::nullopt);
  EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;

  fs::remove_all(fallbackDir);
  if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

}  // namespace
}  // namespace vcc::single_instance
