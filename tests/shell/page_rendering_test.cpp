/*
 * Tests the two steps that decide how pages are drawn. hasGpuRenderNode looks for a render node in
 * a device directory, and choosePageRendering combines such an answer with the automation flag and
 * an optional user choice. The first is run on a temporary directory of ordinary files named like
 * devices, so the tests need no graphics hardware.
 */
#include "shell/page_rendering.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string_view>

namespace vcc::shell {
namespace {

namespace fs = std::filesystem;

class DriDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vcc-dri-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The seed in the name can repeat from run to run, so leftovers of an interrupted run are
    // cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the file exists before the next
  // check looks for it.
  void add(std::string_view name) { std::ofstream(dir_ / name).put('\0'); }

  fs::path dir_;
};

TEST_F(DriDir, FindsARenderNodeAmongTheDevices) {
  add("card0");
  EXPECT_FALSE(hasGpuRenderNode(dir_)) << "a display card alone is not a render node";
  add("renderD128");
  EXPECT_TRUE(hasGpuRenderNode(dir_));
}

TEST_F(DriDir, AMissingDirectoryMeansNoGpu) { EXPECT_FALSE(hasGpuRenderNode(dir_ / "absent")); }

TEST(PageRendering, CpuWithoutAGpuOutsideAutomationAndTheUsersChoiceWins) {
  struct Case {
    bool renderNode;
    bool automation;
    std::optional<std::string_view> choice;
    PageRendering expected;
  };
  // An exact "gpu" or "cpu" decides alone. Other text counts as no choice, and then Cpu needs both
  // no render node and no automation: "GPU" without a node gives Gpu under automation and Cpu
  // otherwise.
  const Case cases[] = {
      {true, false, std::nullopt, PageRendering::Gpu},
      {false, false, std::nullopt, PageRendering::Cpu},
      {false, true, std::nullopt, PageRendering::Gpu},  // screenshots need a composited frame
      {false, false, "gpu", PageRendering::Gpu},
      {true, false, "cpu", PageRendering::Cpu},
      {false, true, "cpu", PageRendering::Cpu},
      {true, false, "fast", PageRendering::Gpu},
      {false, false, "", PageRendering::Cpu},
      {false, true, "GPU", PageRendering::Gpu},
      {false, false, "GPU", PageRendering::Cpu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choosePageRendering(c.renderNode, c.automation, c.choice), c.expected)
        << "render node " << c.renderNode << ", automation " << c.automation << ", choice '"
        << c.choice.value_or("(none)") << "'";
  }
}

}  // namespace
}  // namespace vcc::shell
