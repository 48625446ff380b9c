// How the web view draws the page: through the GPU, or on the CPU alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vcc::shell {

enum class PageRendering { Gpu, Cpu };

// Whether `driDir` holds a GPU render node (renderD*), the device a GPU's GL driver opens.
bool hasGpuRenderNode(const std::filesystem::path& driDir = "/dev/dri");

// Without a render node, GL runs in Mesa's CPU emulation (llvmpipe), where the view's
// composited GL path paints a frame several times slower than plain CPU painting; so the page
// is drawn on the CPU there. A session under automation keeps compositing: a WebDriver
// screenshot waits for a composited frame, which an idle page drawn on the CPU never gives.
// `choice` ("gpu" or "cpu", from VCC_PAGE_RENDERING) overrides both; other text is ignored.
PageRendering choosePageRendering(bool gpuRenderNode, bool automation, std::optional<std::string_view> choice);

}  // namespace vcc::shell
