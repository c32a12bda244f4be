#pragma once
#include <string>
#include <vector>

#include "engine/render/Overlay.h"
#include "engine/ui/RectTransform.h"

namespace sky {

class Engine;

// A short card above the game telling the player where the share went. It only informs, so it
// never takes the pointer from the page underneath, and it rests where it hides none of that
// page's texts or buttons: the band along the bottom edge where the home page keeps its notices,
// else beside the middle of the screen (the pause panel fills its bottom with other games).
class ShareNotice : public Overlay {
public:
    static constexpr double kSeconds = 3.0;

    explicit ShareNotice(Engine& engine) : engine_(engine) {}

    void Show(std::string subject);
    bool visible() const override;
    bool OnPointer(glm::vec2, bool, bool) override { return false; }
    bool Covers(glm::vec2) const override { return false; }
    void Draw(OverlayPainter& painter) override;

    // Where the card is now, in the overlay's 1920x1080 area (top-left origin).
    UiRect rect() const { return rect_; }

private:
    struct Place {
        glm::vec2 topLeft, size;
        bool wide;  // one line of heading and one of subject; else both wrapped to the width
    };
    void Settle();
    bool Hides(const UiRect& r) const;
    std::vector<std::string> Lines(const std::string& text, float pixelSize, float width) const;

    Engine& engine_;
    std::string subject_;
    double hideAt_ = 0.0;
    double settledAt_ = -1.0;
    bool shown_ = false;
    bool wide_ = true;
    UiRect rect_;
    std::vector<std::string> heading_, subjectLines_;
};

}  // namespace sky
