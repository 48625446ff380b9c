/*
 * Looks for a GPU render node in a directory and picks GPU or CPU drawing from that, the
 * automation flag and an optional override.
 */
#include "shell/page_rendering.h"

#include <system_error>

namespace vcc::shell {

bool hasGpuRenderNode(const std::filesystem::path& driDir) {
  std::error_code error;
  // With the error code, a missing or unreadable directory counts as no render node instead of
  // throwing.
  std::filesystem::directory_iterator entries(driDir, error);
  if (error) return false;
  for (const auto& entry : entries) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

PageRendering choosePageRendering(bool gpuRenderNode, bool automation, std::optional<std::string_view> choice) {
  // An empty optional equals neither text, so it falls through to the automatic choice.
  if (choice == "gpu") return PageRendering::Gpu;
  if (choice == "cpu") return PageRendering::Cpu;
  return gpuRenderNode || automation ? PageRendering::Gpu : PageRendering::Cpu;
}

}  // namespace vcc::shell
