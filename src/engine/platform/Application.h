#pragma once
#include <functional>
#include <string>
#include <vector>

namespace sky {

// Opening web addresses and quitting. Only http and https addresses are passed to the system opener.
class Application {
public:
    // Returns true when the address was handed to the opener.
    bool OpenURL(const std::string& url);
    void Quit();
    bool quitRequested() const { return quit_; }
    // Every address handed on, in order (tests and the headless build look here).
    const std::vector<std::string>& openedUrls() const { return opened_; }
    // Replaces the system opener (headless runs and tests record instead of launching a browser).
    void SetOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }
    static bool IsWebAddress(const std::string& url);

private:
    std::function<void(const std::string&)> opener_;
    std::vector<std::string> opened_;
    bool quit_ = false;
};

}  // namespace sky
