/*
 * Shows a short "copied" notice over the game for a limited time, placed where it hides as little
 * as possible. Show() stores the subject, sets the end time and calls Settle(), which wraps the
 * text with Lines(), tests candidate places with Hides() and keeps the resulting rectangle and
 * lines in members. Draw() reads those members and runs Settle() again at intervals, so the notice
 * can move while it is up. Coordinates are in a 1920 by 1080 overlay space.
 */
#include "engine/platform/ShareNotice.h"

#include <algorithm>
#include <array>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Input.h"
#include "engine/ui/Text.h"

namespace sky {
namespace {

constexpr const char* kHeading = "Share text copied to the clipboard";
constexpr float kHeadingSize = 36.0f, kSubjectSize = 28.0f;
constexpr float kNarrowHeadingSize = 34.0f, kNarrowSubjectSize = 26.0f;
constexpr float kPad = 18.0f;
// The page under the notice may change while it shows (the pause panel closed): look again this
// often rather than every frame.
constexpr double kResettleSeconds = 0.25;
// A wide glyph of the game's font is about this share of its pixel size; lines are wrapped on it.
constexpr float kGlyphWidth = 0.6f;
constexpr int kMaxSubjectLines = 3;

}  // namespace

// A call while a notice is still up replaces its text and restarts its time. Settle() comes last
// because it measures subject_.
void ShareNotice::Show(std::string subject) {
    subject_ = std::move(subject);
    hideAt_ = engine_.time().realtime() + kSeconds;
    shown_ = true;
    Settle();
}

bool ShareNotice::visible() const { return shown_ && engine_.time().realtime() + Time::kEpsilon < hideAt_; }

// Greedy word wrap by byte count, with a floor of 8 per line. At size 34 and width 404 the limit
// is 404 / 20.4, so 19: "Share text copied" (17) is one line, since adding " to" would make 20. A
// word longer than the limit is not split.
std::vector<std::string> ShareNotice::Lines(const std::string& text, float pixelSize, float width) const {
    const size_t most = std::max<size_t>(static_cast<size_t>(width / (kGlyphWidth * pixelSize)), 8);
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        i = end + 1;
        // Consecutive spaces give empty words; skipping them collapses the gap to one space.
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > most) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool ShareNotice::Hides(const UiRect& r) const {
    const glm::vec2 window = engine_.input().windowSize();
    auto covers = [&](const GameObject& o) {
        const UiSpace space = ComputeUiSpace(o, window);
        if (!space.visibleScale) return false;
        const UiRect w = CanvasToWindow(space.CanvasRect(), window);
        // The conversion can swap which corner is smaller on an axis, so the corners are sorted
        // again before the overlap test.
        const glm::vec2 a = WindowToOverlay(w.min, window), b = WindowToOverlay(w.max, window);
        return r.Overlaps({glm::min(a, b), glm::max(a, b)});
    };
    for (const Text* t : engine_.FindObjectsOfType<Text>())
        if (!t->text.empty() && covers(t->gameObject())) return true;
    for (const Button* b : engine_.FindObjectsOfType<Button>())
        if (covers(b->gameObject())) return true;
    // Nor over another overlay (a banner advert in a corner).
    const std::array<glm::vec2, 5> probes{r.min, r.max, glm::vec2(r.min.x, r.max.y), glm::vec2(r.max.x, r.min.y), r.center()};
    // An Overlay is asked about points, not rectangles, hence the probes. The notice is an Overlay
    // too and must leave itself out.
    for (const Overlay* o : engine_.overlays())
        if (o != this && o->visible())
            for (glm::vec2 p : probes)
                if (o->Covers(p)) return true;
    return false;
}

void ShareNotice::Settle() {
    settledAt_ = engine_.time().realtime();
    const float narrowWidth = 440.0f;
    const std::vector<std::string> heading = Lines(kHeading, kNarrowHeadingSize, narrowWidth - 2 * kPad);
    std::vector<std::string> subject = Lines(subject_, kNarrowSubjectSize, narrowWidth - 2 * kPad);
    if (subject.size() > static_cast<size_t>(kMaxSubjectLines)) {
        subject.resize(kMaxSubjectLines);
        subject.back() += "...";
    }
    // Has to match the steps Draw() takes down the narrow box. Two heading lines and one subject
    // line give 36 + 80 + 8 + 32 = 156.
    const float narrowHeight = 2 * kPad + heading.size() * (kNarrowHeadingSize + 6.0f) +
                               (subject.empty() ? 0.0f : 8.0f + subject.size() * (kNarrowSubjectSize + 6.0f));
    const Place places[] = {
        {{(1920.0f - 1040.0f) / 2.0f, 980.0f}, {1040.0f, 100.0f}, true},
        {{1920.0f - 20.0f - narrowWidth, 540.0f - narrowHeight / 2.0f}, {narrowWidth, narrowHeight}, false},
        {{20.0f, 540.0f - narrowHeight / 2.0f}, {narrowWidth, narrowHeight}, false},
    };
    // When every place hides something, the band along the bottom is the least in the way.
    const Place* chosen = &places[0];
    // The order of places is the preference: bottom band, right side, left side. The first one
    // that hides nothing wins.
    for (const Place& p : places)
        if (!Hides({p.topLeft, p.topLeft + p.size})) {
            chosen = &p;
            break;
        }
    rect_ = {chosen->topLeft, chosen->topLeft + chosen->size};
    wide_ = chosen->wide;
    heading_ = wide_ ? std::vector<std::string>{kHeading} : heading;
    subjectLines_ = wide_ ? (subject_.empty() ? std::vector<std::string>{} : std::vector<std::string>{subject_}) : subject;
}

void ShareNotice::Draw(OverlayPainter& painter) {
    if (!visible()) return;
    // Runs before anything is painted, so the box and its text use the same layout within a frame.
    if (engine_.time().realtime() - settledAt_ >= kResettleSeconds) Settle();
    // Fades over its last half second instead of vanishing mid-read.
    float left = static_cast<float>(hideAt_ - engine_.time().realtime());
    // With 0.25 s left, alpha is 0.5. visible() has already ruled out a negative remainder.
    float alpha = left < 0.5f ? left / 0.5f : 1.0f;
    painter.FillRect(rect_.min, rect_.size(), Color{0.08f, 0.09f, 0.12f, 0.97f * alpha}, 24.0f);
    const float x = rect_.center().x;
    if (wide_) {
        // Without a subject the heading drops from 10 to 30, near the middle of the 100-high band.
        painter.Text(kHeading, {x, rect_.min.y + (subject_.empty() ? 30.0f : 10.0f)}, kHeadingSize,
                     Color{1.0f, 1.0f, 1.0f, alpha}, OverlayPainter::Align::Center);
        if (!subject_.empty())
            painter.Text(subject_, {x, rect_.min.y + 56.0f}, kSubjectSize, Color{0.78f, 0.82f, 0.9f, alpha},
                         OverlayPainter::Align::Center);
        return;
    }
    float y = rect_.min.y + kPad;
    for (const std::string& line : heading_) {
        painter.Text(line, {x, y}, kNarrowHeadingSize, Color{1.0f, 1.0f, 1.0f, alpha}, OverlayPainter::Align::Center);
        y += kNarrowHeadingSize + 6.0f;
    }
    y += 8.0f;
    for (const std::string& line : subjectLines_) {
        painter.Text(line, {x, y}, kNarrowSubjectSize, Color{0.78f, 0.82f, 0.9f, alpha}, OverlayPainter::Align::Center);
        y += kNarrowSubjectSize + 6.0f;
    }
}

}  // namespace sky
