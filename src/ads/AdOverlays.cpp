/*
 * Draws adverts over the game and turns pointer and navigation input into clicks and closes. The
 * overlays read shared state from the Sdk singleton under its mutex: banners come from the list of
 * cores, while the interstitial and the video share the single fullScreen slot and act only when
 * its format is theirs. Positions are in the 1920 x 1080 canvas. Pointer handlers change state
 * inside the lock, carry a store address out of it and open the page afterwards.
 */
#include "ads/AdOverlays.h"

#include <cmath>
#include <string>

#include "ads/HouseAds.h"
#include "engine/core/Engine.h"
#include "engine/platform/Application.h"

namespace sky::ads::detail {

namespace {

// TapTracker starts with pressedOn_ at -1 and uses this value for "no tap", so it must stay -1 and
// differ from the real controls.
constexpr int kNoControl = -1;
constexpr int kCloseControl = 0;
constexpr int kInstallControl = 1;

glm::vec2 Pos(const AdRect& r) { return {r.x, r.y}; }
glm::vec2 Size(const AdRect& r) { return {r.width, r.height}; }
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
const Color kWhite{1, 1, 1, 1};
const Color kShade{0, 0, 0, 0.55f};

// Store pages open on the frame thread, outside the SDK's lock.
void OpenStore(const std::string& url) {
    // An empty address means that this event was not a click, so the pointer handlers can call
    // this every time.
    if (url.empty()) return;
    if (Engine* engine = Engine::TryGet()) engine->application().OpenURL(url);
}

// Until the close button is usable its area counts as no control. A press made there during the
// countdown is therefore stored as -1, and releasing after the countdown does not close the
// advert.
int FullScreenControlAt(glm::vec2 p, bool closeUsable) {
    if (closeUsable && kFullScreenCloseButton.Contains(p.x, p.y)) return kCloseControl;
    if (kFullScreenInstallButton.Contains(p.x, p.y)) return kInstallControl;
    return kNoControl;
}

void DrawCloseButton(OverlayPainter& painter, const std::string& label, bool usable) {
    const AdRect& r = kFullScreenCloseButton;
    painter.FillRect(Pos(r), Size(r), usable ? kShade : WithAlpha(kShade, 0.3f), r.width / 2);
    painter.Text(label, {r.x + r.width / 2, r.y + 24}, 52, usable ? kWhite : WithAlpha(kWhite, 0.5f),
                 OverlayPainter::Align::Center);
}

// Returns a shared pointer so that the core outlives a CloseFullScreenLocked call made while the
// caller still uses it. Null means the slot is empty or holds the other format.
std::shared_ptr<AdCore> ShownFullScreenLocked(Sdk& sdk, AdFormat format) {
    return sdk.fullScreen && sdk.fullScreen->format == format ? sdk.fullScreen : nullptr;
}

}  // namespace

int TapTracker::Feed(int controlUnderPointer, bool pressed, bool released) {
    // The press is stored before the release is looked at, so both arriving in one event still
    // count as a tap.
    if (pressed) pressedOn_ = controlUnderPointer;
    if (!released) return kNoControl;
    // Press on install (1) and release on close (0) gives -1. Press and release away from both
    // controls also gives -1, as the two sides match on kNoControl.
    int tapped = pressedOn_ == controlUnderPointer ? controlUnderPointer : kNoControl;
    // Forgotten on every release, so a later release without its own press taps nothing.
    pressedOn_ = kNoControl;
    return tapped;
}

void DrawCreativePage(OverlayPainter& painter, const Creative& c) {
    painter.FillRect({0, 0}, {kCanvasWidth, kCanvasHeight}, c.background);
    painter.FillRect({30, 30}, {76, 44}, c.accent, 8);
    painter.Text("Ad", {68, 38}, 28, c.background, OverlayPainter::Align::Center);
    painter.Text(c.title, {kCanvasWidth / 2, 360}, 104, c.accent, OverlayPainter::Align::Center);
    painter.Text(c.pitch, {kCanvasWidth / 2, 520}, 46, WithAlpha(kWhite, 0.9f), OverlayPainter::Align::Center);
    // Drawn from the rectangle that FullScreenControlAt tests, so picture and hit area move
    // together.
    const AdRect& b = kFullScreenInstallButton;
    painter.FillRect(Pos(b), Size(b), c.accent, 28);
    painter.Text("Install", {b.x + b.width / 2, b.y + 26}, 56, c.background, OverlayPainter::Align::Center);
}

// ---- banners ------------------------------------------------------------------------------------

void DrawBanner(OverlayPainter& painter, const Creative& cr, AdSize size, const AdRect& r) {
    painter.FillRect(Pos(r), Size(r), cr.background);
    if (size == AdSize::Smart) {
        const float pad = 24.0f;
        painter.Text(cr.title, {r.x + pad, r.y + 8}, 36, cr.accent);
        painter.Text(cr.pitch, {r.x + pad, r.y + 52}, 24, WithAlpha(kWhite, 0.85f));
        // On the 1920-wide strip the button spans x 1680 to 1880 and the "Ad" tag 1620 to 1664.
        // The button is only a picture: OnPointer takes a tap anywhere on the banner.
        const AdRect b{r.x + r.width - 240.0f, r.y + 18.0f, 200.0f, 54.0f};
        painter.FillRect(Pos(b), Size(b), cr.accent, 14);
        painter.Text("Install", {b.x + b.width / 2, b.y + 10}, 30, cr.background, OverlayPainter::Align::Center);
        painter.FillRect({b.x - 60, r.y + 6}, {44, 26}, cr.accent, 4);
        painter.Text("Ad", {b.x - 38, r.y + 7}, 18, cr.background, OverlayPainter::Align::Center);
        return;
    }
    // 320 x 50 is two short lines at the smallest size that still reads in a 1280 x 720 window:
    // the title and the tagline, never the full pitch.
    const float pad = 10.0f;
    // Without a tagline the title drops from 2 to 13 units below the top edge, nearer the middle
    // of the 50-unit strip.
    const bool tagged = !cr.tagline.empty();
    painter.Text(cr.title, {r.x + pad, r.y + (tagged ? 2.0f : 13.0f)}, 20, cr.accent);
    if (tagged) painter.Text(cr.tagline, {r.x + pad, r.y + 26}, 18, WithAlpha(kWhite, 0.85f));
    painter.FillRect({r.x + r.width - 42, r.y + 4}, {36, 22}, cr.accent, 4);
    painter.Text("Ad", {r.x + r.width - 24, r.y + 5}, 18, cr.background, OverlayPainter::Align::Center);
}

bool BannerOverlay::visible() const {
    auto& sdk = Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    for (auto& c : sdk.cores)
        if (c->format == AdFormat::Banner && c->shown && c->loaded) return true;
    return false;
}

void BannerOverlay::Draw(OverlayPainter& painter) {
    auto& sdk = Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    for (auto& c : sdk.cores) {
        if (c->format != AdFormat::Banner || !c->shown || !c->loaded) continue;
        DrawBanner(painter, c->creative, c->size, BannerRect(c->size, c->position));
    }
}

bool BannerOverlay::Covers(glm::vec2 position) const {
    auto& sdk = Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    for (auto& c : sdk.cores)
        if (c->format == AdFormat::Banner && c->shown && c->loaded &&
            BannerRect(c->size, c->position).Contains(position.x, position.y))
            return true;
    return false;
}

// A click needs press and release over the same banner. The result is true whenever the pointer is
// over a banner, even with no button involved.
bool BannerOverlay::OnPointer(glm::vec2 position, bool pressed, bool released) {
    std::string url;
    bool over = false;
    {
        auto& sdk = Sdk::Get();
        std::lock_guard<std::mutex> lock(sdk.mutex);
        std::shared_ptr<AdCore> under;
        // The last one drawn is on top.
        for (auto it = sdk.cores.rbegin(); it != sdk.cores.rend() && !under; ++it) {
            auto& c = *it;
            if (c->format == AdFormat::Banner && c->shown && c->loaded &&
                BannerRect(c->size, c->position).Contains(position.x, position.y))
                under = c;
        }
        over = under != nullptr;
        // A press away from the banners stores null, so dragging onto one and releasing there is
        // no click. The pointer is weak, so a banner destroyed between press and release is not
        // kept alive by it.
        if (pressed) pressed_ = under;
        if (released) {
            // The test of under comes first because a release with no banner below and none
            // pressed would compare null with null and match.
            if (under && pressed_.lock() == under) url = sdk.ClickLocked(under, under->creative);
            pressed_.reset();
        }
    }
    OpenStore(url);
    return over;
}

// ---- interstitial -------------------------------------------------------------------------------

bool InterstitialOverlay::visible() const {
    auto& sdk = Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    return ShownFullScreenLocked(sdk, AdFormat::Interstitial) != nullptr;
}

void InterstitialOverlay::Draw(OverlayPainter& painter) {
    auto& sdk = Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    auto ad = ShownFullScreenLocked(sdk, AdFormat::Interstitial);
    if (!ad) return;
    // Uses the copy taken when the advert was shown, because a new load may replace the core's
    // creative while this one is on screen.
    DrawCreativePage(painter, ad->shownCreative);
    // Rounded up for the label: 1.5 s left prints 2 and 0.3 s prints 1, so the countdown does not
    // show 0.
    const double wait = Sdk::kInterstitialCloseDelay - ad->shownSeconds;
    if (wait <= 0)
        DrawCloseButton(painter, "X", true);
    else
        DrawCloseButton(painter, std::to_string(static_cast<int>(std::ceil(wait))), false);
}

bool InterstitialOverlay::OnPointer(glm::vec2 position, bool pressed, bool released) {
    std::string url;
    {
        auto& sdk = Sdk::Get();
        std::lock_guard<std::mutex> lock(sdk.mutex);
        auto ad = ShownFullScreenLocked(sdk, AdFormat::Interstitial);
        if (!ad) return false;
        // The small tolerance absorbs rounding in the summed frame times, which can end a hair
        // below the delay.
        const bool closable = ad->shownSeconds >= Sdk::kInterstitialCloseDelay - 1e-9;
        switch (tap_.Feed(FullScreenControlAt(position, closable), pressed, released)) {
            case kCloseControl: sdk.CloseFullScreenLocked(false); break;
            case kInstallControl: url = sdk.ClickLocked(ad, ad->shownCreative); break;
            default: break;
        }
    }
    OpenStore(url);
    // Taken even when no control was tapped, so the pointer does not act on the game behind the
    // advert.
    return true;
}

bool InterstitialOverlay::OnNavigate(Nav nav) {
    auto& sdk = Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    auto ad = ShownFullScreenLocked(sdk, AdFormat::Interstitial);
    if (!ad) return false;
    // Back pressed too early does nothing but is still taken.
    if (nav == Nav::Back && ad->shownSeconds >= Sdk::kInterstitialCloseDelay - 1e-9) sdk.CloseFullScreenLocked(false);
    return true;
}

// ---- rewarded video -----------------------------------------------------------------------------

bool VideoOverlay::visible() const {
    auto& sdk = Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    return ShownFullScreenLocked(sdk, AdFormat::RewardedVideo) != nullptr;
}

void VideoOverlay::Draw(OverlayPainter& painter) {
    auto& sdk = Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    auto ad = ShownFullScreenLocked(sdk, AdFormat::RewardedVideo);
    if (!ad) return;
    const Creative& c = ad->shownCreative;
    DrawCreativePage(painter, c);
    // The "footage": a bus-sized block crossing a road strip, so the screen visibly plays.
    painter.FillRect({0, 660}, {kCanvasWidth, 90}, WithAlpha(kWhite, 0.12f));
    // The block moves 420 units a second from x = -240, just off the left edge, to 1920, then
    // starts again. At 1 s it is at 180, and one crossing of 2160 units takes about 5.1 s.
    const float x = static_cast<float>(std::fmod(ad->shownSeconds * 420.0, kCanvasWidth + 240.0)) - 240.0f;
    painter.FillRect({x, 672}, {240, 66}, c.accent, 10);
    // A length of zero or less would break the division below, so 1 stands in for it.
    const double total = sdk.config.videoSeconds > 0 ? sdk.config.videoSeconds : 1.0;
    // With 3.75 s left of 5 this is 0.25, a bar 480 units wide. The clamp keeps the bar on the
    // canvas if secondsLeft exceeds the configured length.
    const float done = static_cast<float>(std::clamp(1.0 - ad->secondsLeft / total, 0.0, 1.0));
    painter.FillRect({0, kCanvasHeight - 12}, {kCanvasWidth, 12}, WithAlpha(kWhite, 0.2f));
    painter.FillRect({0, kCanvasHeight - 12}, {kCanvasWidth * done, 12}, c.accent);
    const int left = static_cast<int>(std::ceil(ad->secondsLeft));
    painter.FillRect({130, 30}, {300, 44}, kShade, 22);
    painter.Text("Reward in " + std::to_string(left) + " s", {280, 36}, 30, kWhite, OverlayPainter::Align::Center);
    DrawCloseButton(painter, "X", true);
}

bool VideoOverlay::OnPointer(glm::vec2 position, bool pressed, bool released) {
    std::string url;
    {
        auto& sdk = Sdk::Get();
        std::lock_guard<std::mutex> lock(sdk.mutex);
        auto ad = ShownFullScreenLocked(sdk, AdFormat::RewardedVideo);
        if (!ad) return false;
        // The close button works from the first frame here. Closing by hand passes false, so the
        // reward event is not posted; only a countdown that runs out in AdvanceLocked passes true.
        switch (tap_.Feed(FullScreenControlAt(position, true), pressed, released)) {
            case kCloseControl: sdk.CloseFullScreenLocked(false); break;
            case kInstallControl: url = sdk.ClickLocked(ad, ad->shownCreative); break;
            default: break;
        }
    }
    OpenStore(url);
    return true;
}

bool VideoOverlay::OnNavigate(Nav nav) {
    auto& sdk = Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    if (!ShownFullScreenLocked(sdk, AdFormat::RewardedVideo)) return false;
    if (nav == Nav::Back) sdk.CloseFullScreenLocked(false);
    return true;
}

}  // namespace sky::ads::detail
