/*
 * Answers screenshot requests for renderers that do not override the method: logs the skip and
 * returns false.
 */
#include "engine/render/Renderer.h"

#include "engine/platform/Log.h"

namespace sky {

bool Renderer::RequestScreenshot(const std::filesystem::path& file) {
    Log("screenshot " + file.string() + " skipped: nothing is rendered (headless)");
    return false;
}

}  // namespace sky
