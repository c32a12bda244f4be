#include "app/Game.h"

#include <cstdio>

namespace sky {

int RunGame(int, char**) {
    std::puts("skybus");
    return 0;
}

}  // namespace sky
