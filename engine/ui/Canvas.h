#pragma once
// The root of a UI tree, drawn as a screen-space overlay. Everything below it is laid out in
// canvas units: the reference resolution scaled to the screen, so a layout made for one screen
// keeps its proportions on another.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/math/Types.h"

namespace engine {

class Canvas : public Component {
    WHEELIE_COMPONENT(Canvas)
public:
    static void reflect(TypeBuilder<Canvas>& t);

    Vec2 referenceResolution{1280, 720};  // canvas units the layout was made for
    // 0 follows the screen width, 1 the height, between blends them (geometric mean at 0.5).
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;  // higher draws on top and gets pointer hits first
    // Scales so the whole reference resolution fits the screen, ignoring matchWidthOrHeight:
    // the canvas is the reference size or larger in one direction, never smaller, so a layout
    // made for the narrowest screen keeps everything on any other (anchored to edges it spreads).
    bool expand = false;
    // While shown, keyboard and gamepad act only on its controls (an advertisement on top).
    bool modal = false;

    // Pixels per canvas unit on a screen of the given size.
    float scaleFactor(int screenWidth, int screenHeight) const;

    void onCreate() override;
    void onDestroy() override;
};

}  // namespace engine
