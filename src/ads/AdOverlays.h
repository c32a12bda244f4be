#pragma once
#include <memory>

#include "ads/AdState.h"
#include "engine/render/Overlay.h"

namespace sky::ads::detail {

struct AdCore;
struct Creative;

// One banner of that size at `r`, and the full-screen page of a creative (reference-canvas units).
void DrawBanner(OverlayPainter& painter, const Creative& creative, AdSize size, const AdRect& r);
void DrawCreativePage(OverlayPainter& painter, const Creative& creative);

// A tap is a press and a release on the same control.
class TapTracker {
public:
    // Returns the control tapped by this event, or -1.
    int Feed(int controlUnderPointer, bool pressed, bool released);

private:
    int pressedOn_ = -1;
};

// Every shown, loaded banner at its place. Takes the pointer only over a banner.
class BannerOverlay : public Overlay {
public:
    bool visible() const override;
    void Draw(OverlayPainter& painter) override;
    bool Covers(glm::vec2 position) const override;
    bool OnPointer(glm::vec2 position, bool pressed, bool released) override;

private:
    std::weak_ptr<AdCore> pressed_;
};

// The shown interstitial: the advertised game over the whole screen; its close button appears
// after two seconds of real time. Esc / B works the close button once it is there; every other
// navigation press is taken too, so nothing beneath moves.
class InterstitialOverlay : public Overlay {
public:
    bool visible() const override;
    void Draw(OverlayPainter& painter) override;
    bool OnPointer(glm::vec2 position, bool pressed, bool released) override;
    bool OnNavigate(Nav nav) override;
    bool HoldsGame() const override { return visible(); }

private:
    TapTracker tap_;
};

// The shown rewarded video: a countdown to the reward and a close button usable at any time,
// by the pointer or by Esc / B (other navigation presses are taken and do nothing).
class VideoOverlay : public Overlay {
public:
    bool visible() const override;
    void Draw(OverlayPainter& painter) override;
    bool OnPointer(glm::vec2 position, bool pressed, bool released) override;
    bool OnNavigate(Nav nav) override;
    bool HoldsGame() const override { return visible(); }

private:
    TapTracker tap_;
};

}  // namespace sky::ads::detail
