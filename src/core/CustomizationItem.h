#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sky {

// A flag or an LED: only built and merged with its stored lock state.
struct CustomizationItem {
    std::string Id;
    std::string Name;
    bool IsLocked = false;
    int Price = 0;

    CustomizationItem() = default;
    CustomizationItem(std::string id, std::string name, bool isLocked, int price)
        : Id(std::move(id)), Name(std::move(name)), IsLocked(isLocked), Price(price) {}
};

using CustomizationList = std::vector<std::shared_ptr<CustomizationItem>>;

}  // namespace sky
