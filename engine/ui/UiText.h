#pragma once
// A line of text inside the object's rectangle.
#include "engine/core/Registry.h"
#include "engine/ui/UiGraphic.h"

#include <string>

namespace engine {

class UiText : public UiGraphic {
    WHEELIE_COMPONENT(UiText)
public:
    enum Alignment { Left = 0, Centre = 1, Right = 2 };
    static void reflect(TypeBuilder<UiText>& t);

    UiText() : UiGraphic(Kind::Text, false) {}

    std::string text;
    int fontSize = 14;  // canvas units
    int alignment = Left;
};

}  // namespace engine
