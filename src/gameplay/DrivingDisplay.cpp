/*
 * Keeps the texts and the progress bar of the driving screen up to date. Start reads the level
 * once through ReadLevel, which fills par_ and route_, and then calls Update so the first values
 * are there at once; that order matters, as Update measures against both. Each Update advances the
 * clock, reads the player's vehicle and turns its position into a fraction of the route. The
 * respawn marks come from the same RouteFraction, so they and the bus marker share one scale.
 */
#include "gameplay/DrivingDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/AutopilotPath.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "vehicle/VehicleController.h"

namespace sky {

void DrivingDisplay::Reflect(TypeBuilder<DrivingDisplay>& t) {
    t.Field("SpeedText", &DrivingDisplay::SpeedText)
        .Field("GearText", &DrivingDisplay::GearText)
        .Field("TimeText", &DrivingDisplay::TimeText)
        .Field("ParText", &DrivingDisplay::ParText)
        .Field("LevelText", &DrivingDisplay::LevelText)
        .Field("ProgressBar", &DrivingDisplay::ProgressBar)
        .Field("ProgressFill", &DrivingDisplay::ProgressFill)
        .Field("BusMarker", &DrivingDisplay::BusMarker)
        .Field("RespawnMarks", &DrivingDisplay::RespawnMarks)
        .Field("overParColor", &DrivingDisplay::overParColor);
}

std::string DrivingDisplay::GearLabel(int gear) {
    if (gear < 0) return "R";
    if (gear == 0) return "N";
    return std::to_string(gear);
}

// NaN and infinity show as 0:00 too. 75.9 becomes 75 and prints 1:15; minutes do not roll over
// into hours, so 3600 prints 60:00.
std::string DrivingDisplay::Clock(float seconds) {
    // Floored, so the clock reaches the par time when the par time has really passed.
    long s = std::isfinite(seconds) && seconds > 0.0f ? static_cast<long>(std::floor(seconds)) : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

// Projects pos onto each segment, clamped to the segment's ends, and keeps the closest spot; the
// route length up to it over the total is the result. Take the route (0,0,0), (10,0,0), (10,0,30)
// and pos (12,0,5): the first segment gives a squared distance of 29, the second 4 with t = 1/6,
// so along is 10 + 5 = 15 of 40, or 0.375.
float DrivingDisplay::RouteFraction(const std::vector<glm::vec3>& route, const glm::vec3& pos) {
    if (route.size() < 2) return 0.0f;
    float total = 0.0f, along = 0.0f, best = std::numeric_limits<float>::max();
    for (size_t i = 1; i < route.size(); ++i) {
        glm::vec3 a = route[i - 1], ab = route[i] - a;
        float len2 = glm::dot(ab, ab);
        // Two equal points in a row make a segment of no length; t = 0 avoids dividing by zero.
        float t = len2 > 0.0f ? std::clamp(glm::dot(pos - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        glm::vec3 d = a + ab * t - pos;
        float dist2 = glm::dot(d, d);
        float len = std::sqrt(len2);
        // Strictly less, so where two stretches are equally near, the earlier one counts.
        if (dist2 < best) {
            best = dist2;
            along = total + t * len;
        }
        total += len;
    }
    return total > 0.0f ? std::clamp(along / total, 0.0f, 1.0f) : 0.0f;
}

void DrivingDisplay::Start() {
    // Taken before the first Update, which may already put the over-par colour in its place.
    if (TimeText) timeColor_ = TimeText->color;
    ReadLevel();
    Update();
}

// The route is the level's driving line, on to the finish; the respawn
// points are placed on the bar where they lie along it.
void DrivingDisplay::ReadLevel() {
    route_.clear();
    LevelManager* lm = LevelManager::Instance.get();
    // SelectedLevel counts from zero, the label from one.
    int number = lm ? lm->SelectedLevel + 1 : 1;
    if (LevelText) LevelText->text = "LEVEL " + std::to_string(number);
    auto item = LevelManager::CurrentLevelItem();
    // 0 stands for no par time: the par text stays empty and the clock never changes colour.
    par_ = item ? std::max(item->TimeSeconds, 0) : 0;
    if (ParText) ParText->text = par_ > 0 ? "PAR " + Clock(static_cast<float>(par_)) : "";

    GameObject* root = lm ? lm->CurrentLevelRoot() : nullptr;
    if (root) {
        if (auto* path = root->GetComponent<AutopilotPath>())
            for (const auto& p : path->points) route_.push_back(p.position);
        // A level without a driving line still has a straight one from its start.
        if (route_.empty())
            if (GameObject* start = root->Find("Start")) route_.push_back(start->transform().position());
        // Added last, so the bar is full at the finish and not at the driving line's last point.
        if (GameObject* finish = root->Find("Finish")) route_.push_back(finish->transform().position());
    }
    // Worked out only now that route_ is complete, because each fraction depends on the total
    // length.
    std::vector<float> marks;
    if (GameObject* respawns = root ? root->Find("Respawns") : nullptr)
        for (const auto& r : respawns->children()) marks.push_back(RouteFraction(route_, r->transform().position()));
    for (size_t i = 0; i < RespawnMarks.size(); ++i) {
        GameObject* m = RespawnMarks[i].get();
        if (!m) continue;
        // Spare marks are hidden; respawn points beyond the number of marks get none.
        m->SetActive(i < marks.size());
        if (i < marks.size()) PlaceOnBar(m, marks[i]);
    }
}

void DrivingDisplay::PlaceOnBar(GameObject* o, float fraction) const {
    auto* bar = ProgressBar ? ProgressBar->GetComponent<RectTransform>() : nullptr;
    auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
    if (!bar || !rt) return;
    // Marks are anchored at the bar's left edge: their x is the distance along it.
    glm::vec2 p = rt->anchoredPosition();
    // A fraction of 0.375 on a bar 400 wide puts the mark at x = 150.
    p.x = fraction * bar->sizeDelta.x;
    rt->SetAnchoredPosition(p);
}

void DrivingDisplay::Update() {
    elapsed_ += engine().time().deltaTime();
    VehicleController* vc = nullptr;
    if (Player* p = Player::Instance.get()) vc = p->controller();
    if (vc) {
        if (SpeedText) SpeedText->text = std::to_string(static_cast<int>(std::lround(std::abs(vc->speedKmh()))));
        if (GearText) GearText->text = GearLabel(vc->gear());
        // Without a vehicle this is skipped and the bar keeps its last progress.
        progress_ = RouteFraction(route_, vc->gameObject().transform().position());
    }
    if (TimeText) {
        TimeText->text = Clock(elapsed_);
        bool over = par_ > 0 && elapsed_ >= static_cast<float>(par_);
        // The colour is written only when the state flips; overPar_ holds the state of the
        // previous update.
        if (over != overPar_) TimeText->color = over ? overParColor : timeColor_;
        overPar_ = over;
    }
    if (auto* fill = ProgressFill ? ProgressFill->GetComponent<RectTransform>() : nullptr)
        if (auto* bar = ProgressBar ? ProgressBar->GetComponent<RectTransform>() : nullptr)
            fill->sizeDelta.x = progress_ * bar->sizeDelta.x;
    PlaceOnBar(BusMarker.get(), progress_);
}

}  // namespace sky
