/*
 * Adds the UI component types to the global component registry, each under a string name.
 */
#include "engine/core/Registry.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/BoxCollider2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusBlocker.h"
#include "engine/ui/FocusDefault.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace sky {

// Registers this folder's components with the scene loader.
void RegisterUiComponents() {
    auto& r = ComponentRegistry::Global();
    // The name is a separate string from the template argument, so renaming a class leaves its
    // registered name as it was, and a new component needs its own line here as well as its
    // include.
    r.Add<Canvas>("Canvas");
    r.Add<KeyShortcut>("KeyShortcut");
    r.Add<RectTransform>("RectTransform");
    r.Add<Image>("Image");
    r.Add<Text>("Text");
    r.Add<Button>("Button");
    r.Add<GridLayout>("GridLayout");
    r.Add<ScrollView>("ScrollView");
    r.Add<Mask>("Mask");
    r.Add<FocusBlocker>("FocusBlocker");
    r.Add<FocusDefault>("FocusDefault");
    r.Add<BoxCollider2D>("BoxCollider2D");
}

}  // namespace sky
