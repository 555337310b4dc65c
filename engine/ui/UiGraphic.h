#pragma once
// What UI images and texts share: a colour and whether the pointer can hit them. An object
// carries at most one graphic; a disabled graphic is neither drawn nor hit.
#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

class UiGraphic : public Component {
public:
    enum class Kind { Image, Text };
    explicit UiGraphic(Kind kind, bool raycasts) : raycastTarget(raycasts), kind_(kind) {}

    Color color = Color::white();
    bool raycastTarget;  // takes pointer hits (and blocks what lies below)

    Kind kind() const { return kind_; }

    void onCreate() override;
    void onDestroy() override;

private:
    Kind kind_;
};

}  // namespace engine
