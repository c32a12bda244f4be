#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sky {

// A rider. The customisation screens are gone, but the stored lock states still load.
struct BikerItem {
    std::string Id;
    std::string Name;
    bool IsLocked = false;
    int Price = 0;

    BikerItem() = default;
    BikerItem(std::string id, std::string name, bool isLocked, int price)
        : Id(std::move(id)), Name(std::move(name)), IsLocked(isLocked), Price(price) {}
};

using BikerList = std::vector<std::shared_ptr<BikerItem>>;

}  // namespace sky
