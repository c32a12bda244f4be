#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// What a hazard volume tells the player when the bus touches it: the level-failed panel says why
// the run ended (a fall, a block in the road), not the same words for every hazard.
class FailReason : public Component {
public:
    std::string message;

    static void Reflect(TypeBuilder<FailReason>& t);
};

}  // namespace sky
