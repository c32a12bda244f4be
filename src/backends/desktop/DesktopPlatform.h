#pragma once

namespace sky {

class Engine;

// Plugs the desktop's services into the engine: the system opener for addresses, the clipboard
// and the audio device, all through SDL.
void InstallDesktopPlatform(Engine& engine);

}  // namespace sky
