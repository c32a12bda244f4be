#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class Text;

// What the driver reads while driving: speed, gear, the time since the level started against the
// level's par time, the level number, and a bar from start to finish with the respawn points on
// it and the bus moving along it. It lives on the driving screen, so the pause, complete and
// failed panels hide it with the rest of that screen, and its clock runs only while it shows.
class DrivingDisplay : public Component {
public:
    Ref<Text> SpeedText;
    Ref<Text> GearText;
    Ref<Text> TimeText;
    Ref<Text> ParText;
    Ref<Text> LevelText;
    Ref<GameObject> ProgressBar;               // the bar's track; its width is the route's length
    Ref<GameObject> ProgressFill;              // grows from the bar's left edge
    Ref<GameObject> BusMarker;                 // moves along the bar
    std::vector<Ref<GameObject>> RespawnMarks; // as many shown as the level has respawn points
    Color overParColor{1.0f, 0.42f, 0.42f, 1.0f};

    static void Reflect(TypeBuilder<DrivingDisplay>& t);

    // "R" reversing, "N" neutral, the gear's number otherwise.
    static std::string GearLabel(int gear);
    // Whole seconds as m:ss (negative counts as zero).
    static std::string Clock(float seconds);
    // How far along the route (0 start .. 1 finish) the point on the route nearest `pos` lies.
    static float RouteFraction(const std::vector<glm::vec3>& route, const glm::vec3& pos);

    float elapsed() const { return elapsed_; }
    float progress() const { return progress_; }
    int parSeconds() const { return par_; }

    void Start() override;
    void Update() override;

private:
    void ReadLevel();
    void PlaceOnBar(GameObject* o, float fraction) const;

    float elapsed_ = 0.0f;
    float progress_ = 0.0f;
    int par_ = 0;
    bool overPar_ = false;
    Color timeColor_;
    std::vector<glm::vec3> route_;
};

}  // namespace sky
