/*
 * Vets a web address, records it and hands it to the plugged-in opener; quitting only sets a flag
 * that quitRequested reads back.
 */
#include "engine/platform/Application.h"

#include <algorithm>
#include <cctype>

#include "engine/platform/Log.h"

namespace sky {

bool Application::IsWebAddress(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    bool scheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    if (!scheme) return false;
    // No control characters or spaces: the opener gets exactly one well-formed address.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool Application::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log("refused to open \"" + url + "\": only http and https addresses are opened");
        return false;
    }
    opened_.push_back(url);
    Log("opening " + url);
    std::string error = "no opener on this platform";
    if (!opener_ || !opener_(url, error)) Log("could not open the address: " + error);
    return true;
}

void Application::Quit() { quit_ = true; }

}  // namespace sky
