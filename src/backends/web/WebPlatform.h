#pragma once

namespace sky {

class Engine;

// The browser's services in place of the desktop's: addresses open in a new tab, sharing goes to
// the share sheet where the browser has one and to the clipboard otherwise, and every commit of
// the preference store is copied to the page's lasting storage (IndexedDB).
void InstallWebPlatform(Engine& engine);

// The folder whose files live in IndexedDB; the preference store's data folder.
inline constexpr const char* kWebDataDir = "/skybus";

}  // namespace sky
