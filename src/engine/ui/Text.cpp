/*
 * Registers the text component's fields; the alignment numbers must follow the enum's order,
 * because the layout factors derive column and row from value % 3 and / 3.
 */
#include "engine/ui/Text.h"

namespace sky {

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Enum("alignment", &Text::alignment,
              {{"upperLeft", 0}, {"upperCenter", 1}, {"upperRight", 2}, {"middleLeft", 3}, {"middleCenter", 4},
               {"middleRight", 5}, {"lowerLeft", 6}, {"lowerCenter", 7}, {"lowerRight", 8}})
        .Field("bold", &Text::bold)
        .Field("raycastTarget", &Text::raycastTarget);
}

}  // namespace sky
