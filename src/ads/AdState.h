#pragma once
#include <map>
#include <string>
#include <vector>

#include "ads/AdTypes.h"

namespace sky::ads {

// Screen rectangles are in the 1920x1080 reference canvas, origin top-left, Y down.
struct AdRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool operator==(const AdRect&) const = default;
};

inline constexpr float kCanvasWidth = 1920.0f;
inline constexpr float kCanvasHeight = 1080.0f;
inline constexpr float kSmartBannerHeight = 90.0f;

// Where a banner of that size sits. A smart banner spans the width, so its corners are its centre.
AdRect BannerRect(AdSize size, AdPosition position);

// The buttons of the full-screen adverts.
inline constexpr AdRect kFullScreenCloseButton{kCanvasWidth - 130.0f, 30.0f, 100.0f, 100.0f};
inline constexpr AdRect kFullScreenInstallButton{(kCanvasWidth - 420.0f) / 2, 820.0f, 420.0f, 110.0f};

struct RequestRecord {
    AdFormat format = AdFormat::Banner;
    std::string unitId;
    std::map<std::string, std::string> extras;
};

struct BannerState {
    std::string unitId;
    AdSize size = AdSize::Banner;
    AdPosition position = AdPosition::Top;
    AdRect rect;
    bool loaded = false;
    bool shown = false;    // asked to show (draws only once loaded)
    bool visible = false;  // on screen now
    std::string creative;  // title of the loaded creative
};

// A snapshot for headless checks and scripted sessions.
struct AdState {
    bool initialized = false;
    std::string appId;
    std::vector<BannerState> banners;  // every live banner view, in creation order
    bool interstitialShown = false;
    bool interstitialClosable = false;
    bool interstitialLoaded = false;   // any live interstitial holds a loaded ad
    std::string interstitialCreative;
    bool videoShown = false;
    double videoSecondsLeft = 0;
    bool videoLoaded = false;
    std::string videoCreative;
    int loadsPending = 0;
    std::vector<RequestRecord> requests;  // every request since Initialize, oldest first
};

}  // namespace sky::ads
