#pragma once
#include <string>

namespace sky::test {

// Starts one private Xvfb server for this test program (the first call) and points DISPLAY at it.
// Returns false with the reason when no Xvfb binary exists or it does not come up; callers skip.
bool EnsureVirtualDisplay(std::string* why);

}  // namespace sky::test
