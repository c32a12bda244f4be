#include "backends/web/WebPlatform.h"

#include <emscripten.h>

#include "engine/core/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferenceStore.h"

namespace sky {
namespace {

// "noopener": the new tab cannot reach back into the game's page.
EM_JS(void, OpenInNewTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

EM_JS(int, CopyToClipboard, (const char* text), {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function(e) { console.log("clipboard: " + e); });
    return 1;
});

// Phones have a share sheet; most desktop browsers do not, and then the clipboard is used.
EM_JS(int, OfferToShareSheet, (const char* subject, const char* text), {
    if (!navigator.share) return 0;
    navigator.share({title : UTF8ToString(subject), text : UTF8ToString(text)}).catch(function(e) {
        console.log("share: " + e);
    });
    return 1;
});

// IndexedDB is written asynchronously; a commit made while one copy runs is copied by the next.
EM_JS(void, CopyToLastingStorage, (), {
    var sync = Module.skybusSync || (Module.skybusSync = {running : false, again : false, done : 0});
    if (sync.running) {
        sync.again = true;
        return;
    }
    sync.running = true;
    FS.syncfs(false, function(err) {
        sync.running = false;
        if (err) console.log("storage: could not copy the progress to IndexedDB: " + err);
        else sync.done++;
        if (sync.again) {
            sync.again = false;
            _skybus_sync_again();
        }
    });
});

}  // namespace

void InstallWebPlatform(Engine& engine) {
    Application& app = engine.application();
    app.SetOpener([](const std::string& url, std::string&) {
        OpenInNewTab(url.c_str());
        return true;
    });
    app.SetClipboard([](const std::string& text) { return CopyToClipboard(text.c_str()) != 0; });
    app.SetShareSheet([](const std::string& subject, const std::string& text) {
        return OfferToShareSheet(subject.c_str(), text.c_str()) != 0;
    });
    engine.prefs().SetCommitListener([] { CopyToLastingStorage(); });
}

}  // namespace sky

extern "C" EMSCRIPTEN_KEEPALIVE void skybus_sync_again() { sky::CopyToLastingStorage(); }
