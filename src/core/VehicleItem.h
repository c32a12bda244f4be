#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sky {

// One bus of the showroom. The game manager's list owns it for the whole run; the selection and
// the screens share the same record, so an unlock made through one handle is seen by all.
struct VehicleItem {
    std::string Id;
    std::string Name;
    bool IsLocked = false;
    int Price = 0;
    float Power = 0;
    float Suspension = 0;
    float Brakes = 0;
    float Nos = 0;
    float PowerUpgradeValue = 0;
    float HandlingUpgradeValue = 0;
    float BrakesUpgradeValue = 0;
    float NosUpgradeValue = 0;
    int PowerLevel = 0;
    int SuspensionLevel = 0;
    int BrakesLevel = 0;
    int NosLevel = 0;
    int PowerUpgradePrice = 0;
    int SuspensionUpgradePrice = 0;
    int BrakesUpgradePrice = 0;
    int NosUpgradePrice = 0;

    VehicleItem() = default;
    VehicleItem(std::string id, std::string name, bool isLocked, int price, float power, float suspension,
                float brakes, float nos, float powerUpgradeValue, float handlingUpgradeValue,
                float brakesUpgradeValue, float nosUpgradeValue, int powerLevel, int suspensionLevel,
                int brakesLevel, int nosLevel, int powerUpgradePrice, int suspensionUpgradePrice,
                int brakesUpgradePrice, int nosUpgradePrice)
        : Id(std::move(id)), Name(std::move(name)), IsLocked(isLocked), Price(price), Power(power),
          Suspension(suspension), Brakes(brakes), Nos(nos), PowerUpgradeValue(powerUpgradeValue),
          HandlingUpgradeValue(handlingUpgradeValue), BrakesUpgradeValue(brakesUpgradeValue),
          NosUpgradeValue(nosUpgradeValue), PowerLevel(powerLevel), SuspensionLevel(suspensionLevel),
          BrakesLevel(brakesLevel), NosLevel(nosLevel), PowerUpgradePrice(powerUpgradePrice),
          SuspensionUpgradePrice(suspensionUpgradePrice), BrakesUpgradePrice(brakesUpgradePrice),
          NosUpgradePrice(nosUpgradePrice) {}
};

using VehicleList = std::vector<std::shared_ptr<VehicleItem>>;

}  // namespace sky
