/*
 * Registers the blocker on each enable; AddBlocker drops its earlier entry, so repeats do not pile
 * up.
 */
#include "engine/ui/FocusBlocker.h"

#include "engine/core/Engine.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/UiSystem.h"

namespace sky {

void FocusBlocker::OnEnable() { engine().ui().focus().AddBlocker(this); }

}  // namespace sky
