/*
 * Runs the calendar pop-up as a switch between two states held in readyToClaim: either a day is
 * due and the claim button shows, or the countdown runs. Update advances the calendar's clock and
 * checks the time left; once it runs out, UpdateUI asks the calendar again and repaints the tiles.
 * The calendar's events come back through OnClaimPrize, which fills the prize panel, and
 * OnInitialize, which decides whether the canvas shows. Awake must find the calendar before
 * OnEnable can subscribe to it.
 */
#include "services/DailyRewardsInterface.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace sky {

void DailyRewardsInterface::Reflect(TypeBuilder<DailyRewardsInterface>& t) {
    using D = DailyRewardsInterface;
    t.Field("canvas", &D::canvas)
        .Field("dailyRewardPrefab", &D::dailyRewardPrefab)
        .Field("isDebug", &D::isDebug)
        .Field("panelReward", &D::panelReward)
        .Field("textReward", &D::textReward)
        .Field("buttonCloseReward", &D::buttonCloseReward)
        .Field("imageReward", &D::imageReward)
        .Field("buttonClaim", &D::buttonClaim)
        .Field("textTimeDue", &D::textTimeDue)
        .Field("dailyRewardsGroup", &D::dailyRewardsGroup)
        .Field("scrollRect", &D::scrollRect);
}

void DailyRewardsInterface::Awake() {
    dailyRewards = gameObject().GetComponent<DailyRewards>();
    // A pop-up kept apart from the calendar's object still finds the one calendar.
    if (!dailyRewards) dailyRewards = DailyRewards::Instance();
}

void DailyRewardsInterface::OnEnable() {
    DailyRewards* calendar = dailyRewards.get();
    // A set subscribedTo_ means the handlers are already in place; adding them twice would run
    // each one twice per event.
    if (!calendar || subscribedTo_) return;
    claimToken_ = calendar->onClaimPrize.Add([this](int day) { OnClaimPrize(day); });
    initToken_ = calendar->onInitialize.Add([this](bool error, std::string message) { OnInitialize(error, message); });
    subscribedTo_ = calendar;
}

void DailyRewardsInterface::OnDisable() {
    // Unsubscribes from the calendar that issued the tokens, even if dailyRewards points elsewhere
    // by now. The handlers capture this, so they must not outlive the component.
    if (DailyRewards* calendar = subscribedTo_.get()) {
        calendar->onClaimPrize.Remove(claimToken_);
        calendar->onInitialize.Remove(initToken_);
    }
    subscribedTo_.reset();
}

void DailyRewardsInterface::Start() {
    // Tiles come first, because the UpdateUI call below paints only those already in
    // dailyRewardsUI.
    InitializeDailyRewardsUI();
    if (buttonClaim)
        buttonClaim->AddListener([this] {
            if (dailyRewards) dailyRewards->ClaimPrize();
            readyToClaim = false;
            UpdateUI();
        });
    if (buttonCloseReward)
        buttonCloseReward->AddListener([this] {
            if (panelReward) panelReward->SetActive(false);
            ShowCanvas(dailyRewards && dailyRewards->keepOpen);
        });
    UpdateUI();
}

void DailyRewardsInterface::Update() {
    if (!dailyRewards) return;
    // Read the clock before asking for the time left. Until the calendar is initialized, TickTime
    // leaves its time unchanged.
    dailyRewards->TickTime();
    CheckTimeDifference();
}

// Appends to dailyRewardsUI without clearing it, so a second call would add a second set of tiles.
// Days count from 1: three rewards give days 1, 2 and 3.
void DailyRewardsInterface::InitializeDailyRewardsUI() {
    if (!dailyRewards || !dailyRewardPrefab || !dailyRewardsGroup) return;
    int days = static_cast<int>(dailyRewards->rewards.size());
    for (int day = 1; day <= days; ++day) {
        GameObject* tile = engine().Instantiate(*dailyRewardPrefab, &dailyRewardsGroup->gameObject());
        // The template usually waits inactive in the scene; its copies are the visible tiles.
        tile->SetActive(true);
        tile->transform().localScale = glm::vec3(1.0f);
        auto* ui = tile->GetComponent<DailyRewardUI>();
        // A copy without a DailyRewardUI stays in the group but is not tracked, so UpdateUI passes
        // it by.
        if (!ui) continue;
        ui->day = day;
        if (const Reward* r = dailyRewards->GetReward(day)) ui->reward = *r;
        ui->Initialize();
        dailyRewardsUI.emplace_back(ui);
    }
}

void DailyRewardsInterface::UpdateUI() {
    if (!dailyRewards) return;
    dailyRewards->CheckRewards();
    bool due = false;
    for (auto& ref : dailyRewardsUI) {
        DailyRewardUI* tile = ref.get();
        if (!tile) continue;
        // The available day is tested first. With availableReward 3 and lastReward 2, days 1 and 2
        // are claimed, 3 is available and 4 onwards must wait. With availableReward 1 and
        // lastReward 5, day 1 still shows as available. A value of 0 matches no tile.
        if (tile->day == dailyRewards->availableReward)
            tile->state = DailyRewardState::UNCLAIMED_AVAILABLE;
        else if (tile->day > dailyRewards->lastReward)
            tile->state = DailyRewardState::UNCLAIMED_UNAVAILABLE;
        else
            tile->state = DailyRewardState::CLAIMED;
        tile->Refresh();
        due = due || tile->state == DailyRewardState::UNCLAIMED_AVAILABLE;
    }
    // The button depends on a live tile being due, so without tiles it stays hidden.
    if (buttonClaim) buttonClaim->gameObject().SetActive(due);
    if (due) {
        SnapToReward();
        if (textTimeDue) textTimeDue->text = "You can claim your reward!";
    }
    readyToClaim = due;
}

void DailyRewardsInterface::SnapToReward() {
    // Lays the tiles out now; the scroll position is left where the player put it.
    if (dailyRewardsGroup) dailyRewardsGroup->Rebuild();
}

void DailyRewardsInterface::CheckTimeDifference() {
    if (readyToClaim || !dailyRewards) return;
    TimeSpan difference = dailyRewards->GetTimeDifference();
    if (difference.TotalSeconds() > 0) {
        if (textTimeDue)
            textTimeDue->text =
                "Come back in " + DailyRewards::GetFormattedTime(difference) + " for your next reward";
    } else {
        // UpdateUI overwrites this flag with what it finds: if no tile is due it becomes false
        // again, and the next Update repeats the check.
        readyToClaim = true;
        UpdateUI();
        SnapToReward();
    }
}

// The panel opens before the prize is looked up, so it appears even for a day without one. An
// amount of 500 with the unit "coins" reads "You got 500 coins!"; an amount of 0 drops the number.
void DailyRewardsInterface::OnClaimPrize(int day) {
    if (panelReward) panelReward->SetActive(true);
    if (!dailyRewards) return;
    const Reward* prize = dailyRewards->GetReward(day);
    if (!prize || !textReward) return;
    if (prize->reward >= 1)
        textReward->text = "You got " + std::to_string(prize->reward) + " " + prize->unit + "!";
    else
        textReward->text = "You got " + prize->unit + "!";
}

void DailyRewardsInterface::OnInitialize(bool error, std::string) {
    if (error || !dailyRewards) return;
    // Taken before UpdateUI calls CheckRewards, so the canvas decision rests on the value the
    // calendar held when the event arrived.
    bool wasDue = dailyRewards->availableReward > 0;
    UpdateUI();
    ShowCanvas(dailyRewards->keepOpen || wasDue);
    SnapToReward();
    CheckTimeDifference();
}

void DailyRewardsInterface::ShowCanvas(bool show) {
    // The component, not its object: the pop-up's scripts keep running while it is hidden.
    if (canvas) canvas->SetEnabled(show);
}

}  // namespace sky
