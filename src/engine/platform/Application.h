#pragma once
#include <functional>
#include <string>
#include <vector>

namespace sky {

// Opening web addresses, the clipboard, the system's share sheet and quitting. The platform plugs
// its own opener, clipboard and share sheet in; the engine knows none. Only http and https
// addresses are passed to the opener.
class Application {
public:
    // Returns true when the address was handed to the opener.
    bool OpenURL(const std::string& url);
    void Quit();
    bool quitRequested() const { return quit_; }
    // Every address handed on, in order (tests and the headless build look here).
    const std::vector<std::string>& openedUrls() const { return opened_; }
    // The system opener (the desktop's starts the browser, the browser's opens a new tab); tests
    // and headless runs record instead. It returns false with a reason when it could not open.
    using Opener = std::function<bool(const std::string& url, std::string& error)>;
    void SetOpener(Opener opener) { opener_ = std::move(opener); }
    void SetOpener(std::function<void(const std::string&)> record) {
        opener_ = [record = std::move(record)](const std::string& url, std::string&) { record(url); return true; };
    }
    static bool IsWebAddress(const std::string& url);

    // Puts text on the clipboard; false where there is none (no window, no platform clipboard).
    bool CopyText(const std::string& text) const { return clipboard_ && clipboard_(text); }
    void SetClipboard(std::function<bool(const std::string&)> clipboard) { clipboard_ = std::move(clipboard); }
    // Offers the text to the system's share sheet; false where there is none.
    bool ShareText(const std::string& subject, const std::string& text) const {
        return shareSheet_ && shareSheet_(subject, text);
    }
    void SetShareSheet(std::function<bool(const std::string&, const std::string&)> sheet) {
        shareSheet_ = std::move(sheet);
    }

private:
    Opener opener_;
    std::function<bool(const std::string&)> clipboard_;
    std::function<bool(const std::string&, const std::string&)> shareSheet_;
    std::vector<std::string> opened_;
    bool quit_ = false;
};

}  // namespace sky
