#include "backends/desktop/DesktopPlatform.h"

#include <SDL.h>

#include <memory>

#include "backends/desktop/SdlAudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/platform/Application.h"

namespace sky {

void InstallDesktopPlatform(Engine& engine) {
    engine.application().SetOpener([](const std::string& url, std::string& error) {
        // SDL starts the desktop's opener directly, without a shell.
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        error = SDL_GetError();
        return false;
    });
    engine.application().SetClipboard([](const std::string& text) {
        // Without a window there is no clipboard to talk to, and asking SDL would fail noisily.
        return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.c_str()) == 0;
    });
    engine.audio().SetDevice(std::make_unique<SdlAudioDevice>());
}

}  // namespace sky
